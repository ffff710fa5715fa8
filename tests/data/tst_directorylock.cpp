#include "data/DirectoryLock.h"

#include <QFile>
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
};

void TestDirectoryLock::secondHolderIsRefused()
{
    QTemporaryDir dir;
    DirectoryLock first(dir.path());
    QCOMPARE(first.tryLock(), DirectoryLock::State::Locked);
    QVERIFY(!first.previousRunEndedUncleanly());
    DirectoryLock second(dir.path());
    QCOMPARE(second.tryLock(), DirectoryLock::State::HeldByOther);
    QVERIFY(!second.isLocked());
    QCOMPARE(DirectoryLock::inUseMessage(),
             QStringLiteral("Das Verzeichnis wird schon von einem anderen Tourbuch benutzt."));
}

void TestDirectoryLock::deadHolderMeansUncleanEnd()
{
    QTemporaryDir dir;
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
    QVERIFY(!QFile::exists(dir.filePath(DirectoryLock::fileName())));
    DirectoryLock again(dir.path());
    QCOMPARE(again.tryLock(), DirectoryLock::State::Locked);
    QVERIFY(!again.previousRunEndedUncleanly());
}

QTEST_GUILESS_MAIN(TestDirectoryLock)
#include "tst_directorylock.moc"
