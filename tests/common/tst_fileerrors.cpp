// The German cause of a failed write, read from real file systems where a
// test can make the situation (a folder in the way, a missing folder, a
// full or read-only disk) and from the error number where it cannot (no
// permission, as root).

#include "SmallFilesystem.h"

#include "common/FileErrors.h"

#include <QTemporaryDir>
#include <QTest>
#include <cerrno>

using common::FileProblem;

// Registered so that FileProblem values can form a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(common::FileProblem)

class TestFileErrors : public QObject {
    Q_OBJECT

private slots:
    void causes_data()
    {
        QTest::addColumn<QString>("situation");
        // The rows that build a real situation pass 0 here, so their cause has to be found from
        // the path alone.
        QTest::addColumn<int>("systemErrno");
        QTest::addColumn<FileProblem>("problem");
        QTest::addColumn<QString>("text");
        QTest::newRow("path is a folder")
            << "folder" << 0 << FileProblem::IsDirectory << "Unter diesem Namen gibt es schon einen Ordner.";
        QTest::newRow("folder missing") << "missing" << 0 << FileProblem::NoFolder << "Den Ordner gibt es nicht.";
        QTest::newRow("full disk") << "full" << 0 << FileProblem::DiskFull << "Der Datenträger ist voll.";
        QTest::newRow("read-only disk") << "read-only" << 0 << FileProblem::ReadOnlyFileSystem
                                        << "Der Datenträger ist schreibgeschützt.";
        // The plain rows write into an existing, empty temporary folder, so only the error number
        // passed in can give the cause. EACCES is passed directly because a run as root is never
        // refused.
        QTest::newRow("no permission") << "plain" << EACCES << FileProblem::NoPermission
                                       << "Es fehlt die Berechtigung, dort zu schreiben.";
        QTest::newRow("full by the error number")
            << "plain" << ENOSPC << FileProblem::DiskFull << "Der Datenträger ist voll.";
        QTest::newRow("anything else") << "plain" << EIO << FileProblem::Other
                                       << "Ein Ein-/Ausgabefehler ist aufgetreten.";
    }

    void causes()
    {
        QFETCH(QString, situation);
        QFETCH(int, systemErrno);
        QFETCH(FileProblem, problem);
        QFETCH(QString, text);
        QTemporaryDir dir;
        // Holds the small file system for the full and read-only rows, so it lives until the
        // comparisons at the end. The other rows leave it empty.
        std::unique_ptr<SmallFilesystem> fs;
        QString path = dir.filePath(QStringLiteral("ausgabe.rtf"));
        if (situation == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(path));
        } else if (situation == QLatin1String("missing")) {
            path = dir.filePath(QStringLiteral("fehlt/ausgabe.rtf"));
        } else if (situation == QLatin1String("full") || situation == QLatin1String("read-only")) {
            fs = std::make_unique<SmallFilesystem>(64, 64);
            if (!fs->available())
                QSKIP("a small file system needs root");
            path = fs->file(QStringLiteral("ausgabe.rtf"));
            if (situation == QLatin1String("full"))
                fs->fillSpace();
            else
                QVERIFY(fs->remountReadOnly());
        }
        // Three layers are checked in turn: the cause from path and errno, its German text, and
        // the whole message that puts the path in German quotation marks before that text.
        QCOMPARE(common::fileProblem(path, systemErrno), problem);
        QCOMPARE(common::fileProblemText(problem), text);
        QCOMPARE(common::writeFailedMessage(path, systemErrno),
                 QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden: %2").arg(path, text));
    }
};

QTEST_GUILESS_MAIN(TestFileErrors)
#include "tst_fileerrors.moc"
