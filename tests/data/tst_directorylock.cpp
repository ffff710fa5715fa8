/*
 * Tests the lock a program takes on its data directory through a lock file there. tryLock either
 * takes the directory or reports it HeldByOther, and a leftover file whose holder is gone still
 * gives the lock but sets previousRunEndedUncleanly. The lock file that the tests write by hand
 * has three lines: process number, program name and host name. A holder on another host cannot be
 * checked from here, so it is never treated as gone, and its message names that host, the lock
 * file and its time.
 */
#include "data/DirectoryLock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

using data::DirectoryLock;

class TestDirectoryLock : public QObject {
    Q_OBJECT
private slots:
    void secondHolderIsRefused();
    void deadHolderMeansUncleanEnd();
    void releasedOnDestruction();
    void holderOnAnotherMachineIsNamed();
};

void TestDirectoryLock::secondHolderIsRefused()
{
    QTemporaryDir dir;
    DirectoryLock first(dir.path());
    // An empty directory is taken at once and, with no leftover file, reports no unclean end.
    QCOMPARE(first.tryLock(), DirectoryLock::State::Locked);
    QVERIFY(!first.previousRunEndedUncleanly());
    DirectoryLock second(dir.path());
    // The refusal comes from the file alone: the first lock is in this same process, yet the
    // second object is still turned away.
    QCOMPARE(second.tryLock(), DirectoryLock::State::HeldByOther);
    // A refused tryLock leaves the object unlocked, so it must not be treated as the holder.
    QVERIFY(!second.isLocked());
    QCOMPARE(DirectoryLock::inUseMessage(),
             QStringLiteral("Das Verzeichnis wird schon von einem anderen Tourbuch benutzt."));
}

void TestDirectoryLock::deadHolderMeansUncleanEnd()
{
    QTemporaryDir dir;
    // Writes the file a crashed holder would leave behind, without going through DirectoryLock.
    QFile left(dir.filePath(DirectoryLock::fileName()));
    QVERIFY(left.open(QIODevice::WriteOnly));
    // A process number no running process has.
    left.write("2147483000\nTourbuch\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    left.close();
    DirectoryLock lock(dir.path());
    QCOMPARE(lock.tryLock(), DirectoryLock::State::Locked);
    QVERIFY(lock.previousRunEndedUncleanly());
}

void TestDirectoryLock::releasedOnDestruction()
{
    QTemporaryDir dir;
    {
        DirectoryLock first(dir.path());
        QCOMPARE(first.tryLock(), DirectoryLock::State::Locked);
    }
    // Destroying the holder removes the lock file, so no trace is left for the next run.
    QVERIFY(!QFile::exists(dir.filePath(DirectoryLock::fileName())));
    DirectoryLock again(dir.path());
    QCOMPARE(again.tryLock(), DirectoryLock::State::Locked);
    // Because the release removed the file, the next lock sees a clean end.
    QVERIFY(!again.previousRunEndedUncleanly());
}

// The same directory on a shared drive: nobody here can tell whether that
// program still runs, so the message says who holds it since when, and how
// to go on when it is gone.
void TestDirectoryLock::holderOnAnotherMachineIsNamed()
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(DirectoryLock::fileName());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A holder on a host other than this one: its process number means nothing here.
    file.write("4242\nTourbuch\nbuero-rechner-2\n");
    file.close();
    DirectoryLock lock(dir.path());
    // Stays refused even though process 4242 may not run on this machine, because only a local
    // process can be checked.
    QCOMPARE(lock.tryLock(), DirectoryLock::State::HeldByOther);
    const QString message = lock.heldByOtherMessage();
    QVERIFY2(message.contains(QStringLiteral("\"buero-rechner-2\"")), qPrintable(message));
    QVERIFY2(message.contains(QDir::toNativeSeparators(path)), qPrintable(message));
    // The holder's start time is taken from the lock file's modification time, written in German
    // day.month.year hours:minutes form.
    QVERIFY2(message.contains(
                 QLocale(QLocale::German).toString(QFileInfo(path).lastModified(), QStringLiteral("dd.MM.yyyy HH:mm"))),
             qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("Läuft das Programm dort nicht mehr, bitte die Sperrdatei löschen")),
             qPrintable(message));
    // The file stays: it is not ours to remove.
    QVERIFY(QFile::exists(path));
    // A holder on this machine is the plain message.
    QVERIFY(QFile::remove(path));
    // A local holder takes the directory, so the second tryLock on lock re-reads a file that now
    // names this machine.
    DirectoryLock first(dir.path());
    QCOMPARE(first.tryLock(), DirectoryLock::State::Locked);
    QCOMPARE(lock.tryLock(), DirectoryLock::State::HeldByOther);
    // With a local holder the message falls back to the short in-use text, without host, path or
    // time.
    QCOMPARE(lock.heldByOtherMessage(), DirectoryLock::inUseMessage());
}

QTEST_GUILESS_MAIN(TestDirectoryLock)
#include "tst_directorylock.moc"
