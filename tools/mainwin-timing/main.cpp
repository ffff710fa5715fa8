// mainwin-timing DIR [KEY]: times the main window on the database in DIR.
// Prints the time from start to the shown window, the filter switch beside
// one plain count over the same range, and the key lookups and time of one
// go-to search. Runs on any platform plugin (offscreen is fine).

#include "app/Application.h"
#include "app/Globals.h"
#include "controls/DbGrid.h"
#include "controls/Modal.h"
#include "data/Session.h"
#include "data/Statement.h"
#include "data/Table.h"
#include "mainwin/GotoSearch.h"
#include "mainwin/TourbuchMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTextStream>
#include <sqlite3.h>

namespace {

double ms(const QElapsedTimer &t)
{
    // Converts nanoseconds to milliseconds as a fraction.
    return double(t.nsecsElapsed()) / 1e6;
}

// Times only the preparation and stepping of `sql`, not opening or closing the file. `result` gets
// -1 when there is no row or the statement throws.
double countOnce(const QString &file, const char *sql, long long &result)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QElapsedTimer t;
    t.start();
    try {
        data::Statement stmt(db, QString::fromUtf8(sql),
                             [](sqlite3 *failed) { return data::DatabaseError(data::sqliteFailure(failed)); });
        result = stmt.step() ? stmt.integer(0) : -1;
    } catch (const data::DatabaseError &) {
        result = -1;
    }
    const double elapsed = ms(t);
    sqlite3_close(db);
    return elapsed;
}

} // namespace

int main(int argc, char **argv)
{
    // Started before the application object is built, so the start time printed includes its
    // construction.
    QElapsedTimer sinceStart;
    sinceStart.start();
    TourbuchApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc < 2) {
        out << "Aufruf: mainwin-timing VERZEICHNIS [SUCHTEXT]\n";
        return 2;
    }
    const QString dir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + QLatin1Char('/');
    const QString key = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    controls::Modal::setTestMode(true);
    Globals::resetProgramState();
    Globals::ProgramDir = dir;
    data::Session::instance().setAlias(QStringLiteral("Tourbuch"), dir);

    auto window = std::make_unique<TfrmMain>();
    window->show();
    // The controls as a user's tools find them, by name.
    auto *gridAdre = window->findChild<controls::DbGrid *>(QStringLiteral("gridAdre"));
    auto *lblAnzahl = window->findChild<QLabel *>(QStringLiteral("lblAnzahl"));
    auto *editGotoKey = window->findChild<QLineEdit *>(QStringLiteral("editGotoKey"));
    // Processes the events queued by show(), so the start time covers the window actually being
    // shown.
    QCoreApplication::processEvents();
    const double startMs = ms(sinceStart);
    out << "Adressen: " << Globals::AddressTotal << "\n";
    out << QStringLiteral("Start bis gezeigtes Hauptfenster: %1 ms\n").arg(startMs, 0, 'f', 1);
    out << "Namen der Liste geholt: " << gridAdre->gridModel()->fetchCount() << " mal\n";

    QElapsedTimer t;
    t.start();
    // The handler is called directly, and processEvents() includes the resulting repaint in the
    // time. The label text reports the outcome.
    window->pbFilterOnClick();
    QCoreApplication::processEvents();
    const double onMs = ms(t);
    out << QStringLiteral("Filter ein: %1 ms (%2)\n").arg(onMs, 0, 'f', 1).arg(lblAnzahl->text());
    t.restart();
    window->pbFilterOffClick();
    QCoreApplication::processEvents();
    const double offMs = ms(t);
    out << QStringLiteral("Filter aus: %1 ms (%2)\n").arg(offMs, 0, 'f', 1).arg(lblAnzahl->text());
    {
        // The switch without a list: index, range, position and count only.
        data::Table bare;
        // A plain table with no grid, so the times cover only index, range, position and count.
        // The "on" range of marked addresses with IDs 0..65535 matches the first SELECT COUNT
        // further down.
        bare.setTableName(QStringLiteral("ADRE"));
        bare.open();
        t.restart();
        bare.setIndexName(QStringLiteral("AD_SEL"));
        bare.setRange({1, 0}, {1, 65535});
        bare.findKey({1, 0});
        const int shown = bare.recordCount();
        const double bareOn = ms(t);
        t.restart();
        bare.setIndexName(QStringLiteral("AD_ID"));
        bare.setRange({0}, {65535});
        bare.findKey({0});
        const int all = bare.recordCount();
        out << QStringLiteral("Umschalten ohne Liste: ein %1 ms (%2), aus %3 ms (%4)\n")
                   .arg(bareOn, 0, 'f', 1)
                   .arg(shown)
                   .arg(ms(t), 0, 'f', 1)
                   .arg(all);
        QStringList probe;
        const auto names = bare.fetchView({QStringLiteral("ADRE_NAME")});
        for (double at : {0.1, 0.5, 0.9}) {
            // Samples the name at 10 %, 50 % and 90 % of the list; with 1001 names that is index
            // 100, 500 and 900.
            const QString k = names[size_t(double(names.size() - 1) * at)].values.value(0).toString();
            bare.first();
            // The difference in statementCount() is the number of statements the bisection used.
            const quint64 before = bare.statementCount();
            t.restart();
            mainwin::gotoByBisection(bare, k);
            out << QStringLiteral("Halbierung ohne Fenster \"%1\": %2 Zugriffe, %3 ms\n")
                       .arg(k)
                       .arg(bare.statementCount() - before)
                       .arg(ms(t), 0, 'f', 2);
        }
    }
    long long n = 0;
    const double countSel = countOnce(dir + QStringLiteral("ADRE.FFD"),
                                      "SELECT COUNT(*) FROM ADRE WHERE ADRE_SEL = 1 AND ADRE_ID BETWEEN 0 AND 65535",
                                      n);
    out << QStringLiteral("Ein SELECT COUNT(*) über den Filterbereich: %1 ms (%2)\n").arg(countSel, 0, 'f', 1).arg(n);
    const double countAll = countOnce(dir + QStringLiteral("ADRE.FFD"),
                                      "SELECT COUNT(*) FROM ADRE WHERE ADRE_ID BETWEEN 0 AND 65535", n);
    out << QStringLiteral("Ein SELECT COUNT(*) über alle: %1 ms (%2)\n").arg(countAll, 0, 'f', 1).arg(n);

    // Go-to searches from the first address, as after a start.
    data::Table &table = window->tblAdre();
    QStringList keys;
    if (!key.isEmpty()) {
        keys << key;
    } else {
        // Without a key given, the keys are the same three sampled positions plus the fixed key
        // "zzzz".
        const auto names = table.fetchView({QStringLiteral("ADRE_NAME")});
        for (double at : {0.1, 0.5, 0.9})
            keys << names[size_t(double(names.size() - 1) * at)].values.value(0).toString();
        keys << QStringLiteral("zzzz");
    }
    for (const QString &k : keys) {
        // Each search starts from the first record, as it would after a start.
        table.first();
        editGotoKey->setText(k);
        const quint64 before = table.statementCount();
        t.restart();
        // Called directly instead of waiting for the timer, so the time covers only the search.
        window->Timer1Timer();
        QCoreApplication::processEvents();
        const double searchMs = ms(t);
        out << QStringLiteral("Gehe zu \"%1\": %2 Schlüsselzugriffe, %3 ms -> \"%4\"\n")
                   .arg(k)
                   .arg(table.statementCount() - before)
                   .arg(searchMs, 0, 'f', 2)
                   .arg(table.fieldByName(QStringLiteral("ADRE_NAME")).asString());
    }
    // The walk over the filtered view, for comparison.
    window->pbFilterOnClick();
    table.first();
    // keys.value(1) is the middle sampled name, or an empty string when only one key was given.
    editGotoKey->setText(keys.value(1));
    quint64 before = table.statementCount();
    t.restart();
    window->Timer1Timer();
    out << QStringLiteral("Gehe zu mit Filter (Lauf): %1 Zugriffe, %2 ms\n")
               .arg(table.statementCount() - before)
               .arg(ms(t), 0, 'f', 1);
    window->pbFilterOffClick();
    window->hide();
    // The window is destroyed explicitly before main returns.
    window.reset();
    return 0;
}
