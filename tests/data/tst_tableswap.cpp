// The swap of table files on plain files: a failed rename puts everything
// back at once; a swap stopped at any step is put back or finished by the
// next recovery, and only a swap with every file in place counts as done.

#include "data/DatabaseError.h"
#include "data/TableSwap.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <map>

namespace {

struct Killed {};

const QStringList files{QStringLiteral("ADRE.FFD"), QStringLiteral("ATYP.FFD"), QStringLiteral("Tourbuch.imp")};

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<fehlt>");
}

// The directory with old ADRE and ATYP and no import record; a work folder
// with all three new.
QDir prepare(const QTemporaryDir &dir)
{
    const QDir target(dir.path());
    write(target.filePath(QStringLiteral("ADRE.FFD")), "alt ADRE");
    write(target.filePath(QStringLiteral("ATYP.FFD")), "alt ATYP");
    const QString work = target.filePath(data::TableSwap::workFolderPrefix() + QStringLiteral("abc"));
    QDir().mkpath(work);
    for (const QString &file : files)
        write(QDir(work).filePath(file), "neu " + file.toLatin1());
    return QDir(work);
}

QString state(const QDir &target)
{
    QStringList parts;
    for (const QString &file : files)
        parts << QString::fromLatin1(read(target.filePath(file)));
    return parts.join(QLatin1Char('|'));
}

const QString allOld = QStringLiteral("alt ADRE|alt ATYP|<fehlt>");
const QString allNew = QStringLiteral("neu ADRE.FFD|neu ATYP.FFD|neu Tourbuch.imp");

} // namespace

class TestTableSwap : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { data::TableSwap::setStepHook({}); }

    void completeSwap()
    {
        QTemporaryDir dir;
        const QDir work = prepare(dir);
        data::TableSwap::replace(QDir(dir.path()), work, files);
        QCOMPARE(state(QDir(dir.path())), allNew);
        QVERIFY(!work.exists());
        QVERIFY(!data::TableSwap::pending(QDir(dir.path())));
        QCOMPARE(data::TableSwap::recover(QDir(dir.path())).outcome, data::TableSwap::Outcome::Nothing);
    }

    void failedRenameMovesEverythingBack()
    {
        QTemporaryDir dir;
        const QDir work = prepare(dir);
        // The last new file is missing: its rename fails after the others.
        QVERIFY(QFile::remove(work.filePath(QStringLiteral("Tourbuch.imp"))));
        QVERIFY_THROWS_EXCEPTION(data::DatabaseError, data::TableSwap::replace(QDir(dir.path()), work, files));
        QCOMPARE(state(QDir(dir.path())), allOld);
        QVERIFY(!work.exists());
    }

    void stoppedAtEachStep()
    {
        std::map<data::TableSwap::Outcome, int> seen;
        int step = 0;
        for (;; ++step) {
            QTemporaryDir dir;
            const QDir work = prepare(dir);
            data::TableSwap::setStepHook([step](int at) {
                if (at == step)
                    throw Killed();
            });
            bool killed = false;
            try {
                data::TableSwap::replace(QDir(dir.path()), work, files);
            } catch (const Killed &) {
                killed = true;
            }
            data::TableSwap::setStepHook({});
            if (!killed)
                break;
            QVERIFY(data::TableSwap::pending(QDir(dir.path())));
            const data::TableSwap::Recovery recovery = data::TableSwap::recover(QDir(dir.path()));
            const QString after = state(QDir(dir.path()));
            QVERIFY2(after == allOld || after == allNew, qPrintable(QStringLiteral("%1: %2").arg(step).arg(after)));
            QCOMPARE(after == allNew, recovery.outcome == data::TableSwap::Outcome::Finished);
            QVERIFY(!recovery.message.isEmpty());
            QVERIFY(!work.exists());
            ++seen[recovery.outcome];
        }
        // Before the plan, before each of the five renames, before the mark
        // of a complete swap, before clearing up: only the last is done.
        QCOMPARE(step, 8);
        QCOMPARE(seen[data::TableSwap::Outcome::Discarded], 2);
        QCOMPARE(seen[data::TableSwap::Outcome::Undone], 5);
        QCOMPARE(seen[data::TableSwap::Outcome::Finished], 1);
    }
};

QTEST_GUILESS_MAIN(TestTableSwap)
#include "tst_tableswap.moc"
