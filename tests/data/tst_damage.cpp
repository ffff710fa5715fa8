// Damage found after a run that ended cleanly: the list's guard on the
// order of AD_ID and the background check each find two swapped index
// entries; the list is not shown in the wrong order, and nothing more is
// written to the damaged file.

#include "data/DatabaseError.h"
#include "data/IntegrityCheck.h"
#include "data/Schema.h"
#include "data/Session.h"
#include "data/Table.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

namespace {

bool exec(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    // Each call opens its own connection, read-write and without creating the file, runs the whole
    // text (several statements are allowed) and closes it. A failure is logged with its SQL and
    // reported as false.
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    char *error = nullptr;
    const bool ok = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) == SQLITE_OK;
    if (!ok)
        qWarning("%s: %s", qPrintable(sql), error);
    sqlite3_free(error);
    sqlite3_close(db);
    return ok;
}

QByteArray hashOf(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    // SHA-1 of every byte of the file, so any write at all changes it.
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
}

} // namespace

class TestDamage : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString adre() const { return m_dir->filePath(QStringLiteral("ADRE.FFD")); }

    // Five addresses numbered in name order, every table file there.
    void makeDirectory()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // One file per table definition of the address database, named after the table with the
        // table-file extension.
        for (const data::TableDef &def : data::addressDatabase())
            data::createTableFile(m_dir->filePath(def.name + QLatin1String(data::tableFileExtension)), def);
        QVERIFY(exec(adre(), "INSERT INTO ADRE (ADRE_ID, ADRE_REF, ADRE_NAME, ADRE_SEL) VALUES "
                             "(0, 10, '1 Tag Lärm', 1), (1, 11, '2 Tage Sonne Festival', 1), "
                             "(2, 12, '3 Tage Wach Festival', 1), (3, 13, '4 Tage Krach Festival', 1), "
                             "(4, 14, '5 Tage Ruhe', 1)"));
        // Points the Tourbuch alias at the temporary folder, with a trailing slash, and the tables
        // below are opened by table name alone.
        data::Session::instance().setAlias(QStringLiteral("Tourbuch"), m_dir->path() + QLatin1Char('/'));
    }

    // Two entries of AD_ID point at each other's records: the index is
    // told it covers another column while the numbers change underneath.
    void swapIndexEntries()
    {
        // While the schema claims AD_ID covers ADRE_REF, changing ADRE_ID does not update the
        // entries AD_ID stores.
        QVERIFY(exec(adre(),
                     "PRAGMA writable_schema = ON; "
                     "UPDATE sqlite_master SET sql = 'CREATE UNIQUE INDEX \"AD_ID\" ON \"ADRE\" (\"ADRE_REF\")' "
                     "WHERE name = 'AD_ID'"));
        // The record with id 1 becomes id 3 and takes the fourth name, and the other record the
        // reverse, so the stored entries for 1 and 3 now lead to records numbered 3 and 1.
        QVERIFY(exec(adre(), "UPDATE ADRE SET ADRE_ID = CASE ADRE_ID WHEN 1 THEN 3 ELSE 1 END, "
                             "ADRE_NAME = CASE ADRE_ID WHEN 1 THEN '4 Tage Krach Festival' ELSE "
                             "'2 Tage Sonne Festival' END WHERE ADRE_ID IN (1, 3)"));
        // The true definition comes back, so the file opens as usual while its stored entries
        // disagree with the records.
        QVERIFY(exec(adre(), "PRAGMA writable_schema = ON; "
                             "UPDATE sqlite_master SET sql = 'CREATE UNIQUE INDEX \"AD_ID\" ON \"ADRE\" (\"ADRE_ID\")' "
                             "WHERE name = 'AD_ID'"));
    }

private slots:
    // The session keeps damage found per file; clearing it before and after each test keeps one
    // finding from affecting the next test.
    void init() { data::Session::instance().forgetDamage(); }
    void cleanup() { data::Session::instance().forgetDamage(); }

    void soundListIsReadInOrder()
    {
        makeDirectory();
        data::Table table;
        table.setTableName(QStringLiteral("ADRE"));
        table.open();
        table.setIndexName(QStringLiteral("AD_ID"));
        const std::vector<qint64> ids = table.fetchRowIds();
        const QVariantList names = table.fetchColumn(QStringLiteral("ADRE_NAME"), ids);
        // In a sound file the names come back in id order, so positions 1 and 3 hold the second
        // and fourth names, the pair the swap exchanges.
        QCOMPARE(names.at(1).toString(), QStringLiteral("2 Tage Sonne Festival"));
        QCOMPARE(names.at(3).toString(), QStringLiteral("4 Tage Krach Festival"));
    }

    void guardFindsSwappedIndexEntries()
    {
        makeDirectory();
        swapIndexEntries();
        data::Table table;
        table.setTableName(QStringLiteral("ADRE"));
        table.open();
        table.setIndexName(QStringLiteral("AD_ID"));
        const std::vector<qint64> ids = table.fetchRowIds();
        // Stays empty if nothing is thrown; the startsWith check below then fails and prints it.
        QString message;
        try {
            table.fetchColumn(QStringLiteral("ADRE_NAME"), ids);
        } catch (const data::DatabaseError &e) {
            message = e.message();
        }
        QVERIFY2(message.startsWith(QStringLiteral("Die Tabelle \"ADRE\" ist beschädigt")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("AD_ID")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("Sicherung")), qPrintable(message));
        // The session keeps that same message for the file's path.
        QCOMPARE(data::Session::instance().damage(adre()), message);

        // Nothing more is written to it.
        const QByteArray before = hashOf(adre());
        table.first();
        table.edit();
        table.fieldByName(QStringLiteral("ADRE_ORT")).setAsString(QStringLiteral("Irgendwo"));
        QVERIFY_THROWS_EXCEPTION(data::DatabaseError, table.post());
        table.close();
        QCOMPARE(hashOf(adre()), before);
    }

    void backgroundCheck_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("sound") << false;
        QTest::newRow("two index entries swapped") << true;
    }

    void backgroundCheck()
    {
        QFETCH(bool, damaged);
        makeDirectory();
        if (damaged)
            swapIndexEntries();
        // The program has the table open meanwhile and reads on.
        data::Table table;
        table.setTableName(QStringLiteral("ADRE"));
        table.open();
        // The check runs on its own thread over the whole folder while this table stays open and
        // is read.
        data::IntegrityCheck check(m_dir->path());
        QSignalSpy found(&check, &data::IntegrityCheck::damageFound);
        QSignalSpy finished(&check, &data::IntegrityCheck::finished);
        check.start();
        table.first();
        QVERIFY(!table.eof());
        // Waits up to 20 seconds. A damaged file gives exactly one damageFound, carrying the table
        // name, the file path and a message naming the index.
        QVERIFY(finished.wait(20000));
        QCOMPARE(found.size(), damaged ? 1 : 0);
        if (damaged) {
            QCOMPARE(found.first().at(0).toString(), QStringLiteral("ADRE"));
            QCOMPARE(found.first().at(1).toString(), adre());
            QVERIFY2(found.first().at(2).toString().contains(QStringLiteral("AD_ID")),
                     qPrintable(found.first().at(2).toString()));
        }
    }

    void endingDuringTheCheckWaitsForIt()
    {
        makeDirectory();
        swapIndexEntries();
        auto check = std::make_unique<data::IntegrityCheck>(m_dir->path());
        check->start();
        check.reset(); // the program ends at once: the thread is stopped and joined
        // Pending events run once more after the check is gone, and the file must still exist
        // afterwards.
        QCoreApplication::processEvents();
        QVERIFY(QFile::exists(adre()));
    }
};

QTEST_GUILESS_MAIN(TestDamage)
#include "tst_damage.moc"
