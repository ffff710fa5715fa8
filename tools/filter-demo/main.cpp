// filter-demo: windows of the filter for a look under a real display, the
// timing of the filter pass against one SQL statement, and a process for
// crash tests.
//
//   filter-demo make DIR N         a database of N addresses in DIR
//   filter-demo time DIR           pass and UPDATE statement, all five restrictions
//   filter-demo flip DIR           runs the pass again and again, the postal-code
//                                  range alternating, until killed
//   filter-demo show DIR filter|set|progress   one window, until closed

#include "LargeDatabase.h"

#include "app/Globals.h"
#include "controls/Gauge.h"
#include "data/DatabaseError.h"
#include "data/Session.h"
#include "data/Statement.h"
#include "filter/DoFilter.h"
#include "filter/Filter.h"
#include "filter/FilterRun.h"
#include "filter/SetRaum.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>

namespace {

// The postal-code range used by the "time" command, shared by allFive() and verdictSql() so that
// the pass and the statement judge the same range.
const int From = 10000, To = 79999;

// Turns on all five restrictions with the postal-code range From..To.
filter::FilterFlags allFive()
{
    filter::FilterFlags f;
    f.FilterATyp = f.FilterRaum = f.FilterStil = f.FilterLoka = f.FilterPLZ = true;
    f.PLZFrom = From;
    f.PLZTo = To;
    return f;
}

// True when the current address has a link row whose category row has _SEL = 1. Link rows with a
// negative category ID never count.
QString existsSel(const QString &link, const QString &cat)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM %1 l JOIN %2 c ON c.%2_ID = l.%2_ID "
                          "WHERE l.ADRE_ID = ADRE.ADRE_ID AND l.%2_ID >= 0 AND c.%2_SEL = 1)")
        .arg(link, cat);
}

// The verdict of the pass as one SQL expression over the attached files.
QString verdictSql()
{
    // Each WHEN returns 0 at the first restriction that fails. The postal code must be digits only
    // after trimming and lie in range: " 07920" trims to "07920", casts to 7920, is below 10000
    // and gives 0. Types other than 1 and 3 fail even when they are selected, and type 3 also
    // needs a LOKA link.
    return QStringLiteral("(CASE WHEN ADRE_PLZ IS NULL OR trim(ADRE_PLZ) = '' OR trim(ADRE_PLZ) GLOB '*[^0-9]*' "
                          "OR CAST(trim(ADRE_PLZ) AS INTEGER) NOT BETWEEN %1 AND %2 THEN 0 "
                          "WHEN coalesce((SELECT ATYP_SEL FROM ATYP WHERE ATYP_ID = ADRE_TYP), 0) <> 1 THEN 0 "
                          "WHEN NOT %3 THEN 0 "
                          "WHEN ADRE_TYP NOT IN (1, 3) THEN 0 "
                          "WHEN NOT %4 THEN 0 "
                          "WHEN ADRE_TYP = 3 AND NOT %5 THEN 0 "
                          "ELSE 1 END)")
        .arg(From)
        .arg(To)
        .arg(existsSel(QStringLiteral("ADRA"), QStringLiteral("RAUM")),
             existsSel(QStringLiteral("ADST"), QStringLiteral("STIL")),
             existsSel(QStringLiteral("ADLO"), QStringLiteral("LOKA")));
}

// Prints SQLite's message and ends the process with exit code 1, so no timing is printed after a
// failed statement.
void execOrDie(sqlite3 *db, const QString &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "SQL: %s\n", error);
        std::exit(1);
    }
}

// Returns the first column of the first row, or -1 when there is no row or the statement throws.
qint64 queryInt(sqlite3 *db, const char *sql)
{
    try {
        data::Statement s(db, QString::fromUtf8(sql),
                          [](sqlite3 *failed) { return data::DatabaseError(data::sqliteFailure(failed)); });
        return s.step() ? s.integer(0) : -1;
    } catch (const data::DatabaseError &) {
        return -1;
    }
}

int timing(const QString &dir)
{
    const QString base = QDir(dir).absolutePath() + QLatin1Char('/');
    sqlite3 *db = nullptr;
    // ADRE.FFD is the main database, and the other files are attached under their own table names
    // so that the unqualified names in verdictSql() resolve.
    sqlite3_open_v2((base + QStringLiteral("ADRE.FFD")).toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    for (const char *t : {"ADRA", "ADST", "ADLO", "ATYP", "RAUM", "STIL", "LOKA"})
        execOrDie(db, QStringLiteral("ATTACH '%1%2.FFD' AS %2").arg(base, QLatin1String(t)));
    // Weighting each mark by ADRE_ID + 1 makes two different sets of marked addresses with the
    // same size give different sums, and the + 1 keeps address 0 from counting as nothing.
    const char *checksum = "SELECT sum(ADRE_SEL * (ADRE_ID + 1)) FROM ADRE";
    // Changes only the marks that differ from the verdict, so after a reset to 0 exactly the
    // addresses with verdict 1 end up marked.
    const QString update =
        QStringLiteral("UPDATE ADRE SET ADRE_SEL = 1 - ADRE_SEL WHERE ADRE_SEL IS NOT %1").arg(verdictSql());
    const int addresses = int(queryInt(db, "SELECT count(*) FROM ADRE"));

    std::vector<double> passTimes, sqlTimes;
    qint64 passSum = 0, sqlSum = 0;
    filter::FilterResult result;
    // Each of the five rounds resets every mark before the pass and again before the statement, so
    // both start from the same state. Only the last round's checksums are compared.
    for (int round = 0; round < 5; ++round) {
        execOrDie(db, QStringLiteral("UPDATE ADRE SET ADRE_SEL = 0"));
        QElapsedTimer t;
        t.start();
        result = filter::FilterPass(allFive()).run();
        passTimes.push_back(double(t.nsecsElapsed()) / 1e6);
        passSum = queryInt(db, checksum);

        execOrDie(db, QStringLiteral("UPDATE ADRE SET ADRE_SEL = 0"));
        t.restart();
        // The statement runs in one immediate transaction, and the measured time includes the
        // commit.
        execOrDie(db, QStringLiteral("BEGIN IMMEDIATE"));
        execOrDie(db, update);
        execOrDie(db, QStringLiteral("COMMIT"));
        sqlTimes.push_back(double(t.nsecsElapsed()) / 1e6);
        sqlSum = queryInt(db, checksum);
    }
    sqlite3_close(db);
    // After sorting the five times, index 2 is the median and index 0 is the best.
    std::sort(passTimes.begin(), passTimes.end());
    std::sort(sqlTimes.begin(), sqlTimes.end());
    std::printf("addresses: %d, passed: %d, marks written: %d\n", addresses, result.passed, result.changed);
    std::printf("filter pass:      median %.1f ms (best %.1f)\n", passTimes[2], passTimes[0]);
    std::printf("UPDATE statement: median %.1f ms (best %.1f)\n", sqlTimes[2], sqlTimes[0]);
    std::printf("same verdicts: %s\n", passSum == sqlSum ? "yes" : "NO");
    return passSum == sqlSum ? 0 : 1;
}

// Alternates between the codes 1..49999 and 50000..99999, so each run changes the marks of the
// previous one. "walked" is printed when progress reaches the total and "done" after the run, so
// the last line printed shows where the process was killed.
int flip(const QString &)
{
    filter::FilterFlags low, high;
    low.FilterPLZ = high.FilterPLZ = true;
    low.PLZFrom = 1;
    low.PLZTo = 49999;
    high.PLZFrom = 50000;
    high.PLZTo = 99999;
    for (int run = 1;; ++run) {
        filter::FilterPass pass(run % 2 ? high : low);
        pass.setProgress([run](int done, int total) {
            if (done == total) {
                std::printf("walked %d\n", run); // the writes follow
                std::fflush(stdout);
            }
        });
        const filter::FilterResult r = pass.run();
        std::printf("done %d %d\n", run, r.changed);
        std::fflush(stdout);
    }
}

// "filter" and "set" open their dialogs, and any other word opens the progress window.
int show(const QString &which)
{
    if (which == QLatin1String("filter"))
        return executeFilterDefinition(nullptr);
    if (which == QLatin1String("set")) {
        TfrmSetRaum dlg(nullptr);
        return dlg.exec();
    }
    TfrmDoFilter dlg;
    // The zero-delay timer fires once exec() has started the event loop, and it freezes the window
    // with the gauge at 27525 of 65536, about 42 %.
    QTimer::singleShot(0, &dlg, [&dlg] {
        // A still picture of the run: the timer stopped, the gauge part-way.
        dlg.findChild<QTimer *>(QStringLiteral("Timer1"))->stop();
        auto *gauge = dlg.findChild<controls::Gauge *>(QStringLiteral("Gauge"));
        gauge->setMaxValue(65536);
        gauge->setProgress(27525);
        gauge->show();
    });
    return dlg.exec();
}

} // namespace

// The platform is chosen when QApplication is constructed, so the environment variable has to be
// set before that.
int main(int argc, char **argv)
{
    // Only "show" needs a display.
    if (argc < 2 || std::strcmp(argv[1], "show") != 0)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // args[0] is the command and args[1] the directory; with fewer than two the exit code is 2.
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fprintf(stderr, "Aufruf: filter-demo make|time|flip|show VERZEICHNIS ...\n");
        return 2;
    }
    const QString dir = QDir(args[1]).absolutePath() + QLatin1Char('/');
    // The alias and ProgramDir both point at the directory, so the filter code finds its tables
    // there.
    data::Session::instance().setAlias(QStringLiteral("Tourbuch"), dir);
    Globals::ProgramDir = dir;
    try {
        if (args[0] == QLatin1String("make")) {
            QDir().mkpath(dir);
            // The count defaults to 65536, and text that is not a number converts to 0, which
            // leaves only the category tables filled.
            filterdemo::makeLargeDatabase(dir, args.value(2, QStringLiteral("65536")).toInt());
            return 0;
        }
        if (args[0] == QLatin1String("time"))
            return timing(dir);
        if (args[0] == QLatin1String("flip"))
            return flip(dir);
        if (args[0] == QLatin1String("show")) {
            Globals::LoadSettings();
            return show(args.value(2));
        }
    } catch (const data::DatabaseError &e) {
        std::fprintf(stderr, "Fehler: %s\n", e.message().toUtf8().constData());
        return 1;
    }
    // An unknown command ends here with exit code 2, the same as a usage error.
    return 2;
}
