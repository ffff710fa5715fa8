// The table engine over real table files in a temporary program directory.

#include "SmallFilesystem.h"
#include "TableAccess.h"
#include "TableRows.h"
#include "TempProgramDir.h"
#include "data/ControlsDisabled.h"
#include "data/DataSource.h"
#include "data/Session.h"
#include "data/Table.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <sqlite3.h>
#include <unistd.h>
#include <cerrno>

using data::DatabaseError;
using data::Table;

namespace {

// Moves the cursor: walks from first() until eof() and collects one integer field per record. The
// cursor is left at eof, still on the last record.
QList<int> ids(Table &t, const QString &field)
{
    QList<int> out;
    for (t.first(); !t.eof(); t.next())
        out << t.fieldByName(field).asInteger();
    return out;
}

} // namespace

// Each test gets a fresh temporary program directory with known rows from init, and cleanup
// deletes it, so no test sees another's posts.
class TestTable : public QObject {
    Q_OBJECT

    std::unique_ptr<TempProgramDir> dir;

private slots:
    void init()
    {
        dir = std::make_unique<TempProgramDir>();
        // All tables are created empty first, then ADRE, ADRA and ATYP are overwritten with the
        // fixed rows below that the tests count on.
        dir->createAllTables();
        TableRows adre("ADRE");
        // Five addresses; SEL marks 1, 3 and 4.
        const char *names[] = {"Alte Mälzerei", "Bahnhof", "Club Ö", "Straße 1", "Zelt"};
        // SEL is 1 for records 1, 3 and 4, so AD_SEL order is 0, 2, 1, 3, 4. Record 1 gets 1007
        // from 1000 + 7 * i, the ADRE_REF value busyFileKeepsTheChange expects on the address it
        // edits.
        for (int i = 0; i < 5; ++i)
            adre.add(address(i, 1000 + 7 * i, QString::fromUtf8(names[i]), i == 1 || i == 3 || i == 4 ? 1 : 0,
                             QVariant(), 0, 0, 0)
                         .with("ADRE_PLZ", QString::number(10000 + i))
                         .with("ADRE_TYP", 1));
        adre.writeTo(*dir);
        // Links: address 0 -> 3, 1; address 2 -> 5; address 4 -> 2, 7, 9.
        TableRows adra("ADRA");
        // The links are given out of key order, so the AR_ADRE index must sort them: address 0
        // reads 1, 3 and address 4 reads 2, 7, 9.
        const std::pair<int, int> links[] = {{0, 3}, {0, 1}, {2, 5}, {4, 9}, {4, 2}, {4, 7}};
        for (const auto &[id, region] : links)
            adra.add(link("ADRA", id, region));
        adra.writeTo(*dir);
        // ATYP SEL values 0, 1, 0, 2 give the category lists of postMovesRecordOutOfRecordFilter:
        // ids 1 and 3 unselected, 2 selected, 4 in neither.
        TableRows("ATYP")
            .add(category("ATYP", 1, "Veranstalter", 0))
            .add(category("ATYP", 2, "Medien", 1))
            .add(category("ATYP", 3, "Club", 0))
            .add(category("ATYP", 4, "Festival", 2))
            .writeTo(*dir);
    }
    void cleanup() { dir.reset(); }

    void opensByBareAndFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("index");
        QTest::newRow("bare") << "ADRE"
                              << "AD_ID";
        QTest::newRow("file name") << "STUD.FFD"
                                   << "ST_ID";
        QTest::newRow("lower case") << "adre"
                                    << "ad_id";
    }
    // A table opens by bare name, by file name with .FFD, and in lower case, with the index name
    // matched the same way.
    void opensByBareAndFileName()
    {
        QFETCH(QString, name);
        QFETCH(QString, index);
        auto t = openTable(name, index);
        QVERIFY(t->active());
        QCOMPARE(t->state(), data::TableState::Browse);
    }

    void cursorsOnOneFileShareAConnection()
    {
        const QString path = dir->file("ADRE.FFD");
        auto a = data::Session::instance().connect(path, "ADRE");
        auto b = data::Session::instance().connect(path, "ADRE");
        // Session hands out one connection object per file, so a post by one cursor is seen by the
        // others on the same file.
        QCOMPARE(a.get(), b.get());
    }

    void errors_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing table") << "missing"
                                       << "FEHLT.FFD";
        QTest::newRow("zero length") << "empty"
                                     << "keine gültige Tabellendatei";
        QTest::newRow("garbage") << "garbage"
                                 << "keine gültige Tabellendatei";
        QTest::newRow("other table inside") << "wrongtable"
                                            << "keine gültige Tabellendatei";
        QTest::newRow("missing index") << "index"
                                       << "Der Index \"AD_NAME\" existiert nicht in Tabelle \"ADRE\"";
        QTest::newRow("missing field") << "field"
                                       << "Das Feld \"ADRE_XYZ\" existiert nicht in Tabelle \"ADRE\"";
        QTest::newRow("bad filter") << "filter"
                                    << "Filterausdruck";
        QTest::newRow("in use by another program") << "locked"
                                                   << "ist gesperrt";
    }
    // Each case provokes one failure and checks that the German message names its cause.
    void errors()
    {
        QFETCH(QString, what);
        QFETCH(QString, expected);
        QString message;
        if (what == "missing") {
            message = errorOf([] { openTable("FEHLT"); });
            // Opening must fail on a missing file rather than letting SQLite create an empty
            // database under that name.
            QVERIFY2(!QFile::exists(dir->file("FEHLT.FFD")), "opening must not create the file");
        } else if (what == "empty" || what == "garbage" || what == "wrongtable") {
            // A zero-length file; the garbage case fills it with 4096 bytes that are no table.
            QFile f(dir->file("KAPUTT.FFD"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (what == "garbage")
                f.write(QByteArray(4096, 'x'));
            f.close();
            if (what == "wrongtable") {
                QFile::remove(dir->file("KAPUTT.FFD"));
                // A valid table file of another table under the wrong name must also be refused.
                QFile::copy(dir->file("LABE.FFD"), dir->file("KAPUTT.FFD"));
            }
            message = errorOf([] { openTable("KAPUTT"); });
            // For the empty file this checks that the failed open wrote nothing into it; it stays
            // at zero bytes.
            QCOMPARE(QFileInfo(dir->file("KAPUTT.FFD")).size(),
                     what == "empty" ? 0 : QFileInfo(dir->file("KAPUTT.FFD")).size());
        } else if (what == "index") {
            message = errorOf([] { openTable("ADRE", "AD_NAME"); });
        } else if (what == "field") {
            auto t = openTable("ADRE", "AD_ID");
            message = errorOf([&] { t->fieldByName("ADRE_XYZ"); });
        } else if (what == "locked") {
            sqlite3 *other = nullptr;
            // A second, raw SQLite connection holds an exclusive transaction, so the program's own
            // connection cannot read LABE.
            QCOMPARE(sqlite3_open(QFile::encodeName(dir->file("LABE.FFD")).constData(), &other), SQLITE_OK);
            QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
            message = errorOf([] { openTable("LABE"); });
            // Released only after the message is taken, so the file is free again before cleanup
            // removes the directory.
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
        } else if (what == "filter") {
            auto t = openTable("ATYP", "AT_SEL");
            message = errorOf([&] {
                // A filter carrying a second statement must be refused as a bad filter expression
                // and never run.
                t->setFilter("ATYP_SEL = 0; DROP TABLE ATYP");
                t->setFiltered(true);
            });
        }
        QVERIFY2(message.contains(expected), qPrintable(message));
    }

    // A description that cannot be stored says why in German, SQLite's
    // words in parentheses, and the file stays as it was.
    void writeFailureSaysWhy_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("full disk") << "space"
                                   << QStringList{"Der Datenträger ist voll.", "(database or disk is full)",
                                                  "nicht gespeichert"};
        QTest::newRow("full inode table") << "inodes" << QStringList{"Der Datenträger ist voll.", "nicht gespeichert"};
        QTest::newRow("read-only file system") << "read-only" << QStringList{"schreibgeschützt", "nicht gespeichert"};
        QTest::newRow("another program writes")
            << "locked" << QStringList{"gesperrt", "(database is locked)", "bleibt erhalten"};
    }

    void writeFailureSaysWhy()
    {
        QFETCH(QString, fixture);
        QFETCH(QStringList, expected);
        // Needs a small mounted file system so the disk can really be filled; without root the
        // test is skipped.
        SmallFilesystem fs(512, 64);
        if (!fs.available())
            QSKIP("a small file system needs root to be mounted");
        QVERIFY(QFile::copy(dir->file("ADRE.FFD"), fs.file("ADRE.FFD")));
        // A SHA-1 of the file's bytes proves it is unchanged after the failure; an unreadable file
        // hashes to an empty array.
        const auto hash = [&] {
            QFile f(fs.file("ADRE.FFD"));
            return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1)
                                               : QByteArray();
        };
        const QByteArray before = hash();
        // Points the alias at the small file system, so openTable finds the copied ADRE there; the
        // end of the test points it back at the temporary directory.
        data::Session::instance().setAlias("Tourbuch", fs.path());
        if (fixture == "read-only")
            QVERIFY(fs.remountReadOnly());
        sqlite3 *other = nullptr;
        QString message;
        {
            // The table is opened before the disk is filled or locked, so the open succeeds and
            // the failure falls on the post.
            auto t = openTable("ADRE", "AD_ID");
            if (fixture == "space")
                fs.fillSpace();
            else if (fixture == "inodes")
                fs.fillInodes();
            else if (fixture == "locked") {
                QCOMPARE(sqlite3_open(QFile::encodeName(fs.file("ADRE.FFD")).constData(), &other), SQLITE_OK);
                // BEGIN IMMEDIATE takes SQLite's write lock but still allows readers: the cursor
                // can read, and only its write is refused.
                QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
            }
            t->edit();
            // A large memo, so the post has to write a lot of new data to the file.
            t->fieldByName("ADRE_MEMO").setAsString(QString(200000, QLatin1Char('x')));
            message = errorOf([&] { t->post(); });
            // Only a file held for a moment keeps the change for another try.
            QCOMPARE(t->state(), fixture == "locked" ? data::TableState::Edit : data::TableState::Browse);
        }
        // Released after the table's scope has closed it, so the other connection is always
        // closed.
        if (other) {
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
        }
        for (const QString &part : expected)
            QVERIFY2(message.contains(part), qPrintable(message));
        QVERIFY2(message.contains("ADRE"), qPrintable(message));
        // A full inode table must be reported as a full disk, not as a read-only one.
        if (fixture == "inodes")
            QVERIFY2(!message.contains("schreibgeschützt"), qPrintable(message));
        // Whatever failed, the file on disk has the same bytes as before the edit.
        QCOMPARE(hash(), before);
        data::Session::instance().setAlias("Tourbuch", dir->path());
    }

    // A file another program holds for a moment: the record keeps what was
    // typed, every move that would store it fails and stays put, and the
    // first move after the other program let go stores it.
    void busyFileKeepsTheChange_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("index");
        QTest::newRow("changed record") << "ADRE"
                                        << "AD_ID";
        QTest::newRow("new record") << "NOTE"
                                    << "NO_REF";
    }

    void busyFileKeepsTheChange()
    {
        QFETCH(QString, table);
        QFETCH(QString, index);
        // The NOTE row inserts a new record; the ADRE row edits address 1.
        const bool inserting = table == "NOTE";
        const QString memoField = table + "_MEMO";
        const QString memo = "{\\rtf1 Getippt}";
        auto t = openTable(table, index);
        if (inserting) {
            t->insert();
            // The new note is linked to address 1007; the edit case already has 1007 in its
            // ADRE_REF.
            t->fieldByName("ADRE_REF").setAsInteger(1007);
        } else {
            QVERIFY(t->findKey({1}));
            t->edit();
        }
        t->fieldByName(memoField).setAsString(memo);
        const data::TableState editing = t->state();
        // After each failure the record is still in its editing state and marked modified, and it
        // still holds the typed memo and ref.
        const auto unchanged = [&] {
            QCOMPARE(t->state(), editing);
            QVERIFY(t->modified());
            QCOMPARE(t->fieldByName(memoField).asString(), memo);
            QCOMPARE(t->fieldByName("ADRE_REF").asInteger(), 1007); // the new note's, the address's own
        };

        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(dir->file(table + ".FFD")).constData(), &other), SQLITE_OK);
        // Another connection holds the write lock on the file, so every post fails with
        // SQLITE_BUSY until it is released.
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        // The message names the table, says it is locked and gives SQLite's own words, and it
        // promises that the change is kept.
        const QString message = errorOf([&] { t->post(); });
        for (const char *part : {"gesperrt", "(database is locked)", "bleibt erhalten"})
            QVERIFY2(message.contains(QString::fromUtf8(part)) && message.contains(table), qPrintable(message));
        unchanged();
        // A move first tries to store the edit, fails the same way and does not move the cursor.
        const QString onMove = errorOf([&] { t->next(); });
        QVERIFY2(onMove.contains("bleibt erhalten"), qPrintable(onMove));
        unchanged();
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);

        // With the lock released, the next move stores the kept change and returns to Browse.
        t->next();
        QCOMPARE(t->state(), data::TableState::Browse);
        QVERIFY(!t->modified());
        auto check = openTable(table, index);
        // A fresh cursor reads the stored record back from the file, not from the first cursor's
        // buffer.
        QVERIFY(check->findKey({inserting ? 1007 : 1}));
        QCOMPARE(check->fieldByName(memoField).asString(), memo);
        if (inserting)
            QCOMPARE(check->recordCount(), 1);
    }

    // A file that is busy when the table closes: the kept change goes with
    // it, and the message no longer promises to store it.
    void closeDropsAKeptChange()
    {
        auto t = openTable("ADRE", "AD_ID");
        QVERIFY(t->findKey({1}));
        t->edit();
        t->fieldByName("ADRE_MEMO").setAsString("{\\rtf1 Getippt}");
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(dir->file("ADRE.FFD")).constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        // Close also tries to store the edit and fails on the busy file, but the cursor closes
        // anyway and the change is dropped.
        const QString message = errorOf([&] { t->close(); });
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        QVERIFY2(message.contains("gesperrt") && message.contains("Die Änderung wurde nicht gespeichert."),
                 qPrintable(message));
        // After a close there is nothing left to retry, so the message must not say the change is
        // kept.
        QVERIFY2(!message.contains("bleibt erhalten"), qPrintable(message));
        QVERIFY(!t->active());
    }

    void germanSqliteMessages_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("systemErrno");
        QTest::addColumn<QString>("expected");
        QTest::newRow("full") << SQLITE_FULL << 0 << "Der Datenträger ist voll.";
        QTest::newRow("no inode for the journal") << SQLITE_CANTOPEN << ENOSPC << "Der Datenträger ist voll.";
        QTest::newRow("write error, disk full") << SQLITE_IOERR_WRITE << ENOSPC << "Der Datenträger ist voll.";
        QTest::newRow("quota") << SQLITE_IOERR_WRITE << EDQUOT << "Der Datenträger ist voll.";
        QTest::newRow("denied") << SQLITE_CANTOPEN << EACCES << "schreibgeschützt";
        QTest::newRow("read-only file system") << SQLITE_IOERR_WRITE << EROFS << "schreibgeschützt";
        QTest::newRow("locked") << SQLITE_BUSY << 0 << "gesperrt";
        QTest::newRow("locked in the process") << SQLITE_LOCKED << 0 << "gesperrt";
        QTest::newRow("disk I/O") << SQLITE_IOERR_READ << EIO << "Ein-/Ausgabefehler";
        QTest::newRow("damaged") << SQLITE_CORRUPT_INDEX << 0 << "beschädigt";
        QTest::newRow("journal to roll back")
            << SQLITE_READONLY_ROLLBACK << 0 << "unterbrochener Schreibvorgang muss zurückgenommen werden";
        QTest::newRow("memory") << SQLITE_NOMEM << 0 << "Arbeitsspeicher";
    }

    void germanSqliteMessages()
    {
        QFETCH(int, code);
        QFETCH(int, systemErrno);
        QFETCH(QString, expected);
        // The text depends on both the SQLite code and the system errno. For example,
        // SQLITE_CANTOPEN with ENOSPC reads as a full disk, but with EACCES it reads as read-only.
        // Extended codes such as SQLITE_IOERR_WRITE are passed in as they are.
        const QString text = data::sqliteFailureText(code, systemErrno);
        QVERIFY2(text.contains(expected), qPrintable(text));
    }

    void emptyViewReadsZeroAndEmpty()
    {
        auto t = openTable("ADRE", "AD_SEL");
        // No address has SEL 7, so the range is empty.
        t->setRange({7, 0}, {7, 65535});
        // In an empty view the cursor is at eof and bof at once.
        QVERIFY(t->eof());
        QVERIFY(t->bof());
        QCOMPARE(t->recordCount(), 0);
        // Reading fields on no record gives 0 and empty strings instead of an error.
        QCOMPARE(t->fieldByName("ADRE_REF").asInteger(), 0);
        QCOMPARE(t->fieldByName("ADRE_NAME").asString(), QString());
        QCOMPARE(t->fieldByName("ADRE_MEMO").asString(), QString());
        t->next();
        QVERIFY(t->eof());
        // findKey on an empty view fails without throwing.
        QVERIFY(!t->findKey({7, 1}));
    }

    void walksWithEofAndBof()
    {
        auto t = openTable("ADRE", "AD_ID");
        // A freshly opened cursor is on its first record with bof set.
        QVERIFY(t->bof());
        QVERIFY(!t->eof());
        QCOMPARE(ids(*t, "ADRE_ID"), QList<int>({0, 1, 2, 3, 4}));
        QVERIFY(t->eof());
        QCOMPARE(t->fieldByName("ADRE_ID").asInteger(), 4); // stays on the last record
        t->prior();
        QCOMPARE(t->fieldByName("ADRE_ID").asInteger(), 3);
        QVERIFY(!t->eof());
        t->first();
        // prior() on the first record sets bof and stays on record 0.
        t->prior();
        QVERIFY(t->bof());
        QCOMPARE(t->fieldByName("ADRE_ID").asInteger(), 0);
        t->last();
        // last() also sets eof, just as walking past the end does.
        QVERIFY(t->eof());
        QCOMPARE(t->fieldByName("ADRE_ID").asInteger(), 4);
    }

    void rangesOverOneAndTwoPartKeys()
    {
        auto t = openTable("ADRE", "AD_SEL");
        // Two-part AD_SEL keys are (SEL, ADRE_ID), and both bounds are inclusive: (1,0)..(1,65535)
        // holds ids 1, 3 and 4.
        t->setRange({1, 0}, {1, 65535});
        QCOMPARE(t->recordCount(), 3);
        QCOMPARE(ids(*t, "ADRE_ID"), QList<int>({1, 3, 4}));
        // Narrowing the second key part: (1,2)..(1,3) holds only id 3.
        t->setRange({1, 2}, {1, 3});
        QCOMPARE(ids(*t, "ADRE_ID"), QList<int>({3}));
        // Another index drops the range.
        t->setIndexName("AD_ID");
        // Changing the index drops the range, so all five records count again.
        QCOMPARE(t->recordCount(), 5);
        // A one-part range on AD_ID, inclusive at both ends: 1..3 gives 1, 2, 3.
        t->setRange({1}, {3});
        QCOMPARE(ids(*t, "ADRE_ID"), QList<int>({1, 2, 3}));
        t->cancelRange();
        QCOMPARE(t->recordCount(), 5);
    }

    void findKeyKeepsCurrentWhenNotFound()
    {
        auto t = openTable("ADRE", "AD_SEL");
        t->setRange({1, 0}, {1, 65535});
        // findKey inside the range moves to record 3.
        QVERIFY(t->findKey({1, 3}));
        QCOMPARE(t->fieldByName("ADRE_ID").asInteger(), 3);
        // Key (1,2) does not exist, since record 2 has SEL 0, so the cursor stays on record 3.
        QVERIFY(!t->findKey({1, 2})); // not in the filter
        QCOMPARE(t->fieldByName("ADRE_ID").asInteger(), 3);
        // Key (0,0) exists in the file, but below the range, so it is not found and the cursor
        // stays on record 3.
        QVERIFY(!t->findKey({0, 0})); // outside the range
        QCOMPARE(t->fieldByName("ADRE_ID").asInteger(), 3);
    }

    void keyModeSearch()
    {
        auto t = openTable("ADRE", "AD_ID");
        t->last();
        // In SetKey state, field writes fill a search key instead of the record.
        t->setKey();
        QCOMPARE(t->state(), data::TableState::SetKey);
        t->fieldByName("ADRE_ID").setAsInteger(2);
        // gotoKey moves from the last record to the exact key 2.
        QVERIFY(t->gotoKey());
        QCOMPARE(t->fieldByName("ADRE_NAME").asString(), QString::fromUtf8("Club Ö"));
        t->setKey();
        t->fieldByName("ADRE_ID").setAsInteger(99);
        // A missing key returns false, goes back to Browse and keeps the record the cursor was on,
        // here 2.
        QVERIFY(!t->gotoKey());
        QCOMPARE(t->state(), data::TableState::Browse);
        QCOMPARE(t->fieldByName("ADRE_ID").asInteger(), 2);
    }

    void nearestSearchOverLinks_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<QList<int>>("links"); // the RAUM_IDs of that address, in key order
        QTest::addColumn<bool>("eof");
        QTest::newRow("two links") << 0 << QList<int>{1, 3} << false;
        QTest::newRow("no links, next address follows") << 1 << QList<int>{} << false;
        QTest::newRow("one link") << 2 << QList<int>{5} << false;
        QTest::newRow("three links") << 4 << QList<int>{2, 7, 9} << false;
        QTest::newRow("after every link") << 5 << QList<int>{} << true;
    }
    void nearestSearchOverLinks()
    {
        QFETCH(int, address);
        QFETCH(QList<int>, links);
        QFETCH(bool, eof);
        auto t = openTable("ADRA", "AR_ADRE");
        // findNearest lands on the first link at or after (address, 0). For address 1, which has
        // no links, it lands on address 2's link, so the loop collects nothing but eof stays
        // false. Address 5 is past every link, so it gives eof.
        t->findNearest({address, 0});
        QCOMPARE(t->eof(), eof);
        QList<int> found;
        // Stops at the first link of another address.
        while (!t->eof() && t->fieldByName("ADRE_ID").asInteger() == address) {
            found << t->fieldByName("RAUM_ID").asInteger();
            t->next();
        }
        QCOMPARE(found, links);
    }

    void cursorsAreIndependentButSeePosts()
    {
        auto a = openTable("ADRE", "AD_ID");
        auto b = openTable("ADRE", "AD_SEL");
        b->setRange({1, 0}, {1, 65535});
        QVERIFY(a->findKey({2}));
        // b starts on the first record of its SEL 1 range, id 1.
        QCOMPARE(b->fieldByName("ADRE_ID").asInteger(), 1);
        a->edit();
        a->fieldByName("ADRE_SEL").setAsInteger(1);
        // Setting SEL to 1 moves record 2 into b's range, between ids 1 and 3.
        a->post();
        QCOMPARE(a->fieldByName("ADRE_ID").asInteger(), 2);
        // b's next move finds the record a posted.
        b->next();
        QCOMPARE(b->fieldByName("ADRE_ID").asInteger(), 2);
        // The count includes the posted record: 3 before, 4 now.
        QCOMPARE(b->recordCount(), 4);
        // a change to the current record of b shows after refresh
        a->edit();
        a->fieldByName("ADRE_NAME").setAsString("Club Ü");
        a->post();
        // b's current record is buffered and shows the new name only after refresh.
        QCOMPARE(b->fieldByName("ADRE_NAME").asString(), QString::fromUtf8("Club Ö"));
        b->refresh();
        QCOMPARE(b->fieldByName("ADRE_NAME").asString(), QString::fromUtf8("Club Ü"));
    }

    void postMovesRecordOutOfRecordFilter()
    {
        // The two lists of a category selection dialog.
        auto all = openTable("ATYP", "AT_SEL");
        // Record filters are expressions on the fields; the two cursors split ATYP into the
        // unselected and selected lists.
        all->setFilter("ATYP_SEL = 0");
        all->setFiltered(true);
        auto sel = openTable("ATYP", "AT_SEL");
        sel->setFilter("ATYP_SEL = 1");
        sel->setFiltered(true);
        QCOMPARE(ids(*all, "ATYP_ID"), QList<int>({1, 3}));
        QCOMPARE(ids(*sel, "ATYP_ID"), QList<int>({2})); // SEL 2 is in neither list

        all->first();
        all->edit();
        all->fieldByName("ATYP_SEL").setAsInteger(1);
        // The post moves ATYP 1 out of the filter of all and into the filter of sel.
        all->post();
        // The posted entry left the list: the one that followed it is current.
        QCOMPARE(all->fieldByName("ATYP_ID").asInteger(), 3);
        QCOMPARE(all->recordCount(), 1);
        // sel finds the moved entry under its new key (1,1) without being refreshed.
        QVERIFY(sel->findKey({1, 1}));
        QCOMPARE(sel->recordCount(), 2);

        // Moving the last one empties the list.
        all->edit();
        all->fieldByName("ATYP_SEL").setAsInteger(1);
        all->post();
        // After the second move, no record matches the filter of all.
        QVERIFY(all->isEmpty());
        // An empty filtered view reads 0, like an empty range.
        QCOMPARE(all->fieldByName("ATYP_ID").asInteger(), 0);
        // findNearest on an empty view leaves it empty rather than finding a record outside the
        // filter.
        all->findNearest({0, 3});
        QVERIFY(all->isEmpty());
    }

    void browseModeCheck_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("then");
        QTest::addColumn<bool>("stored");
        // Each move is tried twice: after a real change, which must be stored, and after edit
        // alone, which must store nothing.
        const QStringList moves{"next", "first", "findKey", "setKey", "setRange", "refresh", "close"};
        for (const QString &m : moves) {
            QTest::addRow("modified, %s", qPrintable(m)) << "modified" << m << true;
            QTest::addRow("unmodified, %s", qPrintable(m)) << "unmodified" << m << false;
        }
    }
    // Any move away from an edited record runs the browse-mode check: it posts if the record is
    // modified and otherwise just leaves Edit.
    void browseModeCheck()
    {
        QFETCH(QString, change);
        QFETCH(QString, then);
        QFETCH(bool, stored);
        auto t = openTable("ADRE", "AD_ID");
        QVERIFY(t->findKey({1}));
        t->edit();
        if (change == "modified")
            t->fieldByName("ADRE_MEMO").setAsString("{\\rtf1 neu}");
        if (then == "next")
            t->next();
        else if (then == "first")
            t->first();
        else if (then == "findKey")
            t->findKey({3});
        else if (then == "setKey") {
            t->setKey();
            // setKey itself has to end the edit; cancel only leaves SetKey state.
            t->cancel();
        } else if (then == "setRange")
            t->setRange({0}, {65535});
        else if (then == "refresh")
            t->refresh();
        else if (then == "close")
            t->close();
        QCOMPARE(t->state() == data::TableState::Edit, false);
        auto check = openTable("ADRE", "AD_ID");
        QVERIFY(check->findKey({1}));
        // The stored memo shows whether the move posted; the fixture memo is empty.
        QCOMPARE(check->fieldByName("ADRE_MEMO").asString(), stored ? QString("{\\rtf1 neu}") : QString());
    }

    void insertUnmodifiedIsDropped()
    {
        auto t = openTable("NOTE", "NO_REF");
        t->insert();
        // A move off an unchanged insert drops it, so the table stays empty.
        t->first();
        QCOMPARE(t->recordCount(), 0);
        t->insert();
        t->fieldByName("ADRE_REF").setAsInteger(1007);
        t->fieldByName("NOTE_MEMO").setAsString("{\\rtf1 Notiz}");
        // A modified insert is posted by the move, with no explicit post.
        t->first(); // posts
        QCOMPARE(t->recordCount(), 1);
        QVERIFY(t->findKey({1007}));
        QCOMPARE(t->fieldByName("NOTE_MEMO").asString(), QString("{\\rtf1 Notiz}"));
    }

    void cancelRestoresRecord()
    {
        auto t = openTable("ADRE", "AD_ID");
        t->findKey({2});
        t->edit();
        t->fieldByName("ADRE_NAME").setAsString("Anders");
        // cancel restores the buffered record to its stored values.
        t->cancel();
        QCOMPARE(t->fieldByName("ADRE_NAME").asString(), QString::fromUtf8("Club Ö"));
        // refresh rereads the file and shows the edit was never written.
        t->refresh();
        QCOMPARE(t->fieldByName("ADRE_NAME").asString(), QString::fromUtf8("Club Ö"));
    }

    void textTravelsUnchanged()
    {
        // Holds characters outside Latin-1, such as the euro sign and typographic quotes, so any
        // lossy conversion would show.
        const QString text = QString::fromUtf8("Größe 5 € – „Grüß Gott“ ÄÖÜäöüß");
        auto t = openTable("ADRE", "AD_ID");
        // Switches off translation for the text fields only; the integer id keeps it.
        data::DisableFieldTranslation(*t);
        QVERIFY(!t->fieldByName("ADRE_NAME").translate());
        QVERIFY(!t->fieldByName("ADRE_MEMO").translate());
        QVERIFY(t->fieldByName("ADRE_ID").translate());
        t->edit();
        t->fieldByName("ADRE_ZUS1").setAsString(text);
        t->post();
        auto other = openTable("ADRE", "AD_ID");
        // A second cursor reads the text back unchanged from the file.
        QCOMPARE(other->fieldByName("ADRE_ZUS1").asString(), text);
        QCOMPARE(other->fieldByName("ADRE_NAME").asString(), QString::fromUtf8("Alte Mälzerei"));
        // Stored as UTF-8, readable by any SQLite tool once the program lets go of the file.
        t.reset();
        other.reset();
        sqlite3 *db = nullptr;
        QCOMPARE(
            sqlite3_open_v2(QFile::encodeName(dir->file("ADRE.FFD")).constData(), &db, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT ADRE_ZUS1 FROM ADRE WHERE ADRE_ID = 0", -1, &stmt, nullptr);
        QCOMPARE(sqlite3_step(stmt), SQLITE_ROW);
        // The raw column bytes are exactly the UTF-8 encoding of the text.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))), text.toUtf8());
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }

    void fieldConversions()
    {
        auto t = openTable("ADRE", "AD_ID");
        // PLZ is stored as text, yet "10000" reads as an integer, and an integer reads back as
        // text.
        QCOMPARE(t->fieldByName("ADRE_PLZ").asInteger(), 10000);
        QCOMPARE(t->fieldByName("ADRE_ID").asString(), QString("0"));
        t->edit();
        t->fieldByName("ADRE_PLZ").setAsString("D-12");
        // Non-numeric text cannot be read as an integer; the error names the field.
        QVERIFY(errorOf([&] { t->fieldByName("ADRE_PLZ").asInteger(); }).contains("ADRE_PLZ"));
        t->fieldByName("ADRE_PLZ").setAsString("");
        // An empty string is not a number either, unlike a null.
        QVERIFY(!errorOf([&] { t->fieldByName("ADRE_PLZ").asInteger(); }).isEmpty());
        t->fieldByName("ADRE_PLZ").clear();
        QVERIFY(t->fieldByName("ADRE_PLZ").isNull());
        // A cleared field is null and reads as 0.
        QCOMPARE(t->fieldByName("ADRE_PLZ").asInteger(), 0);
        t->cancel();
        // Writing outside edit mode is an error.
        QVERIFY(errorOf([&] { t->fieldByName("ADRE_SEL").setAsInteger(1); }).contains("Bearbeitungsmodus"));
    }

    void pictureBytesRoundTrip()
    {
        // A PNG signature followed by 3000 zero bytes; the embedded zeros would cut the value
        // short if it were handled as text.
        const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a") + QByteArray(3000, '\0');
        auto t = openTable("STUD", "ST_ID");
        t->insert();
        t->fieldByName("STUD_ID").setAsInteger(4);
        t->fieldByName("STUD_BILD1").setAsBytes(png);
        t->post();
        auto other = openTable("STUD", "ST_ID");
        QVERIFY(other->findKey({4}));
        QCOMPARE(other->fieldByName("STUD_BILD1").asBytes(), png);
        // A field never written on the inserted record stays null.
        QVERIFY(other->fieldByName("STUD_TEXT").isNull());
    }

    void notificationsAndDisableControls()
    {
        auto t = openTable("ADRE", "AD_ID");
        data::DataSource ds;
        ds.setDataSet(t.get());
        QSignalSpy data(&ds, &data::DataSource::dataChange);
        QSignalSpy dataSet(&ds, &data::DataSource::dataSetChange);
        t->next();
        // Each move sends one dataChange.
        QCOMPARE(data.count(), 1);
        t->edit();
        t->fieldByName("ADRE_SEL").setAsInteger(1);
        // A field write sends dataChange again and passes the changed field.
        QCOMPARE(data.count(), 2);
        QCOMPARE(data.last().at(0).value<const data::Field *>(), &t->fieldByName("ADRE_SEL"));
        t->post();
        data.clear();
        dataSet.clear();
        // While controls are disabled, neither signal is sent, however many moves are made.
        t->disableControls();
        t->first();
        t->next();
        t->next();
        t->setRange({0}, {65535});
        QCOMPARE(data.count(), 0);
        QCOMPARE(dataSet.count(), 0);
        // Re-enabling sends one dataChange and one dataSetChange, so views show the record the
        // cursor reached.
        t->enableControls();
        QCOMPARE(data.count(), 1);
        QCOMPARE(dataSet.count(), 1);
    }

    // Re-attaching the controls shows the record reached, which may fail
    // (a damaged index): the guard's end never throws, the error is handed
    // on, and an explicit release throws it like any other call.
    void controlsDisabledEndNeverThrows_data()
    {
        QTest::addColumn<QString>("howItEnds");
        QTest::addColumn<int>("reported");
        QTest::addColumn<bool>("thrown");
        QTest::newRow("scope end") << "scope" << 1 << false;
        QTest::newRow("release") << "release" << 0 << true;
        QTest::newRow("unwinding from an earlier error") << "unwind" << 0 << true;
    }

    void controlsDisabledEndNeverThrows()
    {
        QFETCH(QString, howItEnds);
        QFETCH(int, reported);
        QFETCH(bool, thrown);
        auto t = openTable("ADRE", "AD_ID");
        data::DataSource ds;
        ds.setDataSet(t.get());
        // Makes re-attaching the controls fail, as a damaged index would.
        connect(&ds, &data::DataSource::dataSetChange, this,
                [] { throw DatabaseError(QStringLiteral("Die Tabelle \"ADRE\" ist beschädigt.")); });
        QStringList deferred;
        // Errors the guard's destructor cannot throw reach this handler instead.
        data::setDeferredErrorHandler([&](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const DatabaseError &error) {
                deferred << error.message();
            }
        });
        bool caught = false;
        try {
            // Disables the controls for this scope.
            data::ControlsDisabled detached(*t);
            t->next();
            if (howItEnds == "release")
                detached.release();
            else if (howItEnds == "unwind")
                throw DatabaseError(QStringLiteral("erster Fehler"));
        } catch (const DatabaseError &) {
            caught = true;
        }
        // Removes the handler so later tests get the default.
        data::setDeferredErrorHandler({});
        QCOMPARE(caught, thrown);
        QCOMPARE(deferred.size(), reported);
        if (reported)
            QCOMPARE(deferred.first(), QStringLiteral("Die Tabelle \"ADRE\" ist beschädigt."));
        // Each way of ending re-enables the controls, even when re-attaching failed.
        QVERIFY(!t->controlsDisabled());
    }

    void updateDataLetsEditorsStoreBeforePost()
    {
        auto t = openTable("ADRE", "AD_ID");
        data::DataSource ds;
        ds.setDataSet(t.get());
        QString editorText;
        // updateData is sent before a post, so an editor can write its pending text into the field
        // first.
        connect(&ds, &data::DataSource::updateData, this, [&] {
            if (!editorText.isEmpty())
                t->fieldByName("ADRE_MEMO").setAsString(editorText);
        });
        t->edit();
        editorText = "{\\rtf1 aus dem Editor}";
        // Marks the record modified even though no field was written, so the browse-mode check
        // will post.
        t->setModified();
        t->next(); // the browse-mode check asks the editor, then posts
        auto check = openTable("ADRE", "AD_ID");
        QCOMPARE(check->fieldByName("ADRE_MEMO").asString(), editorText);
    }

    void readOnlyFileOnPost()
    {
        auto t = openTable("ADRE", "AD_ID");
        // The same connection object the cursor uses, as shown by
        // cursorsOnOneFileShareAConnection.
        auto conn = data::Session::instance().connect(dir->file("ADRE.FFD"), "ADRE");
        // File permissions do not stop root, so the connection is made read-only with query_only
        // instead.
        if (::geteuid() == 0)
            conn->exec("PRAGMA query_only = 1"); // root writes through file permissions
        else
            QFile::setPermissions(dir->file("ADRE.FFD"), QFileDevice::ReadOwner);
        t->findKey({1});
        t->edit();
        t->fieldByName("ADRE_NAME").setAsString("Neu");
        const QString message = errorOf([&] { t->post(); });
        QVERIFY2(message.contains("schreibgeschützt") && message.contains("ADRE"), qPrintable(message));
        // The change cannot be kept: it would hold the cursor on this record.
        QVERIFY2(message.contains("Die Änderung wurde nicht gespeichert."), qPrintable(message));
        // The cursor stays usable on its record.
        QCOMPARE(t->state(), data::TableState::Browse);
        // The failed post leaves the stored name in the buffer, not the typed one.
        QCOMPARE(t->fieldByName("ADRE_NAME").asString(), QString("Bahnhof"));
        t->next();
        // The cursor moves on normally to record 2.
        QCOMPARE(t->fieldByName("ADRE_ID").asInteger(), 2);
        if (::geteuid() == 0)
            conn->exec("PRAGMA query_only = 0");
    }

    void transactionRollsBackOnError()
    {
        auto t = openTable("ADRE", "AD_ID");
        auto conn = data::Session::instance().connect(dir->file("ADRE.FFD"), "ADRE");
        try {
            // The transaction runs on the cursor's own connection, so the post joins it.
            data::Transaction tx(*conn);
            t->edit();
            t->fieldByName("ADRE_SEL").setAsInteger(5);
            t->post();
            throw std::runtime_error("abgebrochen");
        } catch (const std::runtime_error &) {
        }
        t->refresh();
        // The exception left the scope without a commit, and the post's change was undone.
        QCOMPARE(t->fieldByName("ADRE_SEL").asInteger(), 0);
    }

    void movesAreIndexSeeks()
    {
        auto t = openTable("ADRE", "AD_ID");
        const quint64 before = t->statementCount();
        t->next();
        t->next();
        QVERIFY(t->findKey({4}));
        // Three moves run exactly three statements, one seek each.
        QCOMPARE(t->statementCount() - before, quint64(3));
    }

    // Every move seeks in the index from the current key: its cost does not
    // grow with the distance from the start of the range.
    void movesDoNotScanFromTheRangeStart_data()
    {
        QTest::addColumn<QString>("index");
        QTest::newRow("AD_ID, range 0..65535") << "AD_ID";
        QTest::newRow("AD_SEL, range (1,0)..(1,65535)") << "AD_SEL";
    }
    void movesDoNotScanFromTheRangeStart()
    {
        QFETCH(QString, index);
        TableRows adre("ADRE");
        // 2995 more addresses, all with SEL 1, so one range holds nearly 3000 records.
        for (int i = 5; i < 3000; ++i)
            adre.add(address(i, 5000 + i, QStringLiteral("N%1").arg(i), 1));
        adre.writeTo(*dir);
        auto t = openTable("ADRE", index);
        if (index == "AD_ID")
            t->setRange({0}, {65535});
        else
            t->setRange({1, 0}, {1, 65535});
        // moveCost grows with the work SQLite does for a move; only the difference across one move
        // is measured.
        const auto costOf = [&](const std::function<void()> &move) {
            const quint64 before = t->moveCost();
            move();
            return t->moveCost() - before;
        };
        const QVariantList lateKey = index == "AD_ID" ? QVariantList{2990} : QVariantList{1, 2990};
        // Each move must cost far less than the nearly 3000 rows that a walk from the range start
        // would touch.
        QVERIFY(costOf([&] { t->findNearest(lateKey); }) < 200);
        QCOMPARE(t->fieldByName("ADRE_ID").asInteger(), 2990);
        QVERIFY(costOf([&] { t->next(); }) < 200);
        QVERIFY(costOf([&] { t->prior(); }) < 200);
        QVERIFY(t->findKey(lateKey));
        // The keys lie below the range. On AD_ID, -5 lands on 0. On AD_SEL, (0,7) lies past (0,0)
        // and (0,2), which are outside the range, so it lands on (1,1), record 1.
        QVERIFY(costOf([&] { t->findNearest(index == "AD_ID" ? QVariantList{-5} : QVariantList{0, 7}); }) < 200);
        QCOMPARE(t->fieldByName("ADRE_ID").asInteger(), index == "AD_ID" ? 0 : 1);
    }

    void rowIdsAndColumnBlocks()
    {
        auto t = openTable("ADRE", "AD_SEL");
        t->setRange({1, 0}, {1, 65535});
        // Row ids in view order, for records 1, 3 and 4.
        const std::vector<qint64> ids = t->fetchRowIds();
        QCOMPARE(int(ids.size()), 3);
        // The ids are asked out of order and include one that does not exist.
        const qint64 asked[] = {ids[2], 999999, ids[0]};
        // Values come back in the order asked, with a null for a row id that is not found.
        const QVariantList names = t->fetchColumn("ADRE_NAME", asked);
        QCOMPARE(names.value(0).toString(), QString("Zelt"));
        QVERIFY(names.value(1).isNull()); // no such record
        QCOMPARE(names.value(2).toString(), QString("Bahnhof"));
        // An unknown column throws and names the column.
        QVERIFY(errorOf([&] { t->fetchColumn("ADRE_XYZ", asked); }).contains("ADRE_XYZ"));
    }

    // The count is kept while nothing changes, and counted anew after any post
    // to the file, also by another cursor.
    void recordCountFollowsPosts()
    {
        auto view = openTable("ADRE", "AD_SEL");
        view->setRange({1, 0}, {1, 65535});
        const std::vector<qint64> before = view->fetchRowIds();
        QCOMPARE(view->recordCount(), 3);
        // Back and forth between two views: the ids read before still hold.
        view->setIndexName("AD_ID");
        // After switching away and back, the same range must give the same ids.
        view->setIndexName("AD_SEL");
        view->setRange({1, 0}, {1, 65535});
        QCOMPARE(view->fetchRowIds(), before);
        auto other = openTable("ADRE", "AD_ID");
        QVERIFY(other->findKey({0}));
        other->edit();
        other->fieldByName("ADRE_SEL").setAsInteger(1);
        // A post by another cursor on the same file: record 0 gets SEL 1.
        other->post();
        // The count is redone after that post with no refresh: ids 0, 1, 3 and 4.
        QCOMPARE(view->recordCount(), 4);
        QCOMPARE(int(view->fetchRowIds().size()), 4);
        view->setRange({1, 2}, {1, 65535});
        // (1,2)..(1,65535) keeps ids 3 and 4; record 0's key (1,0) lies below the range.
        QCOMPARE(view->recordCount(), 2);
    }

    void fetchViewAndGotoRowId()
    {
        auto t = openTable("ADRE", "AD_SEL");
        t->setRange({1, 0}, {1, 65535});
        // One row per record in view order, Bahnhof, Straße 1 and Zelt, each with its row id.
        const auto rows = t->fetchView({"ADRE_NAME"});
        QCOMPARE(int(rows.size()), 3);
        QCOMPARE(rows[1].values.at(0).toString(), QString::fromUtf8("Straße 1"));
        // rows[2] is Zelt, record 4.
        QVERIFY(t->gotoRowId(rows[2].rowid));
        QCOMPARE(t->fieldByName("ADRE_ID").asInteger(), 4);
        // A row outside the view is not reached.
        auto all = openTable("ADRE", "AD_ID");
        QVERIFY(all->findKey({0}));
        // Record 0 has SEL 0, so its row id is outside t's range; the move fails and t stays on
        // record 4.
        QVERIFY(!t->gotoRowId(all->currentRowId()));
        QCOMPARE(t->fieldByName("ADRE_ID").asInteger(), 4);
    }

    // A cursor reopened in another order walks that order: nothing of the
    // index it had before the close is left in its moves.
    void reopenedInRowIdOrderWalks()
    {
        auto t = openTable("ADRE", "AD_SEL");
        // AD_SEL order puts the SEL 0 records 0 and 2 first.
        QCOMPARE(ids(*t, "ADRE_ID"), (QList<int>{0, 2, 1, 3, 4}));
        t->close();
        // An empty index name means row id order, which follows the order the records were
        // written: 0 to 4.
        t->setIndexName(QString());
        t->open();
        QCOMPARE(ids(*t, "ADRE_ID"), (QList<int>{0, 1, 2, 3, 4}));
    }

    // A read the file refuses is an error, never "no such record": a cursor
    // must not pass over a record it could not read.
    void failedReadThrows_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("go to a row id") << "gotoRowId";
        QTest::newRow("refresh") << "refresh";
        QTest::newRow("next") << "next";
        QTest::newRow("record count") << "recordCount";
        QTest::newRow("row ids") << "fetchRowIds";
        QTest::newRow("change of index") << "setIndexName";
    }

    void failedReadThrows()
    {
        QFETCH(QString, action);
        auto t = openTable("ADRE", "AD_SEL");
        t->setRange({1, 0}, {1, 65535});
        // The cursor is on the first record of the range, id 1, so there is a real row to read.
        const qint64 rowid = t->currentRowId();
        QVERIFY(rowid != 0);
        const auto connection = data::Session::instance().connect(dir->file("ADRE.FFD"), "ADRE");
        // Every statement on the file is interrupted at its first steps.
        sqlite3_progress_handler(
            connection->handle(), 1, [](void *) { return 1; }, nullptr);
        const QString message = errorOf([&] {
            if (action == "gotoRowId")
                t->gotoRowId(rowid);
            else if (action == "refresh")
                t->refresh();
            else if (action == "next")
                t->next();
            else if (action == "recordCount")
                t->recordCount();
            else if (action == "setIndexName")
                t->setIndexName("AD_ID");
            else
                t->fetchRowIds();
        });
        // Removes the handler so the cursor can read again.
        sqlite3_progress_handler(connection->handle(), 0, nullptr, nullptr);
        // The error names the table and carries SQLite's own words.
        QVERIFY2(message.contains("\"ADRE\"") && message.contains("(interrupted)"), qPrintable(message));
        // The cursor still works afterwards.
        t->first();
        // After the failure the cursor walks and counts as before: record 1 first, 3 records.
        QCOMPARE(t->fieldByName("ADRE_ID").asInteger(), 1);
        QCOMPARE(t->recordCount(), 3);
    }
};

QTEST_GUILESS_MAIN(TestTable)
#include "tst_table.moc"
