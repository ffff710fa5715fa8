// Reading a whole view through ViewReader over a real table file: the order,
// range and filter of the cursor, the text of each kind of stored value as
// the cursor's own fields give it, and the cursor left where it was.

#include "TableAccess.h"
#include "TempProgramDir.h"
#include "data/Table.h"
#include "data/ViewReader.h"

#include <QTest>
#include <memory>

using data::DatabaseError;
using data::Table;
using data::ViewReader;

namespace {

// Opens ADRE ordered by the given index; each caller owns the returned cursor and sets any range
// or filter on it after it is open.
std::unique_ptr<Table> openAdre(const QString &index)
{
    auto t = std::make_unique<Table>();
    t->setTableName(QStringLiteral("ADRE"));
    t->setIndexName(index);
    t->open();
    return t;
}

// The row ids and names the reader gives, in its order.
QList<QPair<qint64, QString>> readNames(const Table &table)
{
    // Asking for ADRE_NAME alone makes text(0) the name, and rowId() gives each row's own row id,
    // not its ADRE_ID.
    QList<QPair<qint64, QString>> out;
    ViewReader rows(table, {QStringLiteral("ADRE_NAME")});
    while (rows.next())
        out << qMakePair(rows.rowId(), rows.text(0));
    return out;
}

// The reference for readNames: the cursor's own whole-view read with the same single column, so
// values.at(0) is the name.
QList<QPair<qint64, QString>> fetchedNames(const Table &table)
{
    QList<QPair<qint64, QString>> out;
    for (const Table::ViewRow &row : table.fetchView({QStringLiteral("ADRE_NAME")}))
        out << qMakePair(row.rowid, row.values.at(0).toString());
    return out;
}

} // namespace

class TestViewReader : public QObject {
    Q_OBJECT

    std::unique_ptr<TempProgramDir> dir;

private slots:
    void init()
    {
        // Each test gets a fresh directory with all tables, so an UPDATE in textOfEachKind never
        // reaches another test's rows.
        dir = std::make_unique<TempProgramDir>();
        dir->createAllTables();
        // Ids 0 to 5; SEL marks 1, 2, 4 and 5. Ids and row ids run apart.
        dir->exec(QStringLiteral("ADRE"),
                  {QStringLiteral("INSERT INTO ADRE (rowid, ADRE_ID, ADRE_NAME, ADRE_SEL) VALUES "
                                  "(60, 0, 'Alte Mälzerei', 0), (50, 1, 'Bahnhof', 1), (40, 2, 'Club Ö', 1), "
                                  "(30, 3, 'Dorfkrug', 0), (20, 4, 'Eiskeller', 1), (10, 5, 'Zelt', 1)")});
    }
    // Drops the directory before the next init makes a new one.
    void cleanup() { dir.reset(); }

    void viewOrderRangeAndFilter_data()
    {
        QTest::addColumn<QString>("index");
        QTest::addColumn<bool>("range");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("names");
        // By AD_ID the rows come as ADRE_ID 0 to 5, while their row ids run from 60 down to 10, so
        // a read in row-id order would give the names reversed.
        QTest::newRow("whole table by id")
            << "AD_ID" << false << QString()
            << QStringList{"Alte Mälzerei", "Bahnhof", "Club Ö", "Dorfkrug", "Eiskeller", "Zelt"};
        // The range from {1, 0} to {1, 65535} on AD_SEL keeps the marked rows with ids 1, 2, 4 and
        // 5, in that order.
        QTest::newRow("marked by the range")
            << "AD_SEL" << true << QString() << QStringList{"Bahnhof", "Club Ö", "Eiskeller", "Zelt"};
        // The filter alone leaves the unmarked ids 0 and 3.
        QTest::newRow("record filter") << "AD_ID" << false << "ADRE_SEL = 0"
                                       << QStringList{"Alte Mälzerei", "Dorfkrug"};
        // The range keeps only marked rows and the filter only unmarked ones, so the reader must
        // apply both and give no row at all.
        QTest::newRow("range and filter, nothing left") << "AD_SEL" << true << "ADRE_SEL = 0" << QStringList{};
    }
    void viewOrderRangeAndFilter()
    {
        QFETCH(QString, index);
        QFETCH(bool, range);
        QFETCH(QString, filter);
        QFETCH(QStringList, names);
        auto t = openAdre(index);
        if (range)
            t->setRange({1, 0}, {1, 65535});
        // Both the filter text and setFiltered(true) are set on the cursor before the reader is
        // built.
        if (!filter.isEmpty()) {
            t->setFilter(filter);
            t->setFiltered(true);
        }
        const auto read = readNames(*t);
        QStringList readOnly;
        for (const auto &row : read)
            readOnly << row.second;
        // The names check order and selection; comparing the pairs next also checks each row id
        // against the cursor's read.
        QCOMPARE(readOnly, names);
        // The same rows as the cursor's own whole-view read.
        QCOMPARE(read, fetchedNames(*t));
    }

    // Each kind of stored value reads as the cursor's field gives it.
    void textOfEachKind_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("literal");
        // Umlauts, a euro sign and a character outside the Basic Multilingual Plane, which takes a
        // surrogate pair in QString and four bytes in UTF-8.
        QTest::newRow("text") << "ADRE_ZUS1"
                              << "'Grüße € \U0001F600'";
        QTest::newRow("empty text") << "ADRE_ZUS1"
                                    << "''";
        QTest::newRow("null text") << "ADRE_ZUS1"
                                   << "NULL";
        // A blob literal stored in a text column.
        QTest::newRow("bytes in a text field") << "ADRE_ZUS1"
                                               << "X'C3A4'";
        // Invalid UTF-8 cast to text; the reader must turn the bad byte into the same text as the
        // field does.
        QTest::newRow("damaged UTF-8") << "ADRE_ZUS1"
                                       << "CAST(X'41FF42' AS TEXT)";
        // Semicolon, double quotes and a CR LF pair inside the value.
        QTest::newRow("line breaks and quotes") << "ADRE_ORT"
                                                << "'a;\"b\"' || char(13, 10) || 'c'";
        QTest::newRow("number in a text field") << "ADRE_PLZ"
                                                << "1234";
        QTest::newRow("integer") << "ADRE_TYP"
                                 << "-17";
        // 2^53 + 1, which a double cannot hold exactly; read through a double it would come out as
        // 9007199254740992.
        QTest::newRow("large integer") << "ADRE_TYP"
                                       << "9007199254740993";
        QTest::newRow("fraction in an integer field") << "ADRE_TYP"
                                                      << "2.5";
        QTest::newRow("null integer") << "ADRE_TYP"
                                      << "NULL";
    }
    void textOfEachKind()
    {
        QFETCH(QString, column);
        QFETCH(QString, literal);
        // Only the row with ADRE_ID 2, "Club Ö", gets the value under test.
        dir->exec(QStringLiteral("ADRE"),
                  {QStringLiteral("UPDATE ADRE SET %1 = %2 WHERE ADRE_ID = 2").arg(column, literal)});
        auto t = openAdre(QStringLiteral("AD_ID"));
        // Putting the cursor on record 2 makes fieldByName give the reference value for that same
        // row.
        QVERIFY(t->findKey({2}));
        const data::Field &field = t->fieldByName(column);
        // The range from {2} to {2} leaves a single row in the view.
        t->setRange({2}, {2});
        ViewReader rows(*t, {QStringLiteral("ADRE_NAME"), column});
        QCOMPARE(rows.columnCount(), 2);
        QVERIFY(rows.next());
        QCOMPARE(rows.text(0), QStringLiteral("Club Ö"));
        // Null and text, including a null versus an empty QString, must match the field, and the
        // UTF-8 bytes must decode to the same text.
        QCOMPARE(rows.isNull(1), field.isNull());
        QCOMPARE(rows.text(1), field.asString());
        QCOMPARE(rows.text(1).isNull(), field.asString().isNull());
        QCOMPARE(QString::fromUtf8(rows.utf8(1)), field.asString());
        QVERIFY(!rows.next());
        // A second next() past the end stays false.
        QVERIFY(!rows.next());
    }

    void errors()
    {
        Table closed;
        closed.setTableName(QStringLiteral("ADRE"));
        // The reader fails already in its constructor when the table was never opened.
        QVERIFY(errorOf([&] {
                    ViewReader rows(closed, {QStringLiteral("ADRE_NAME")});
                }).contains(QStringLiteral("nicht geöffnet")));
        auto t = openAdre(QStringLiteral("AD_ID"));
        // An unknown column fails at construction with a message naming both the field and the
        // table.
        QCOMPARE(errorOf([&] {
                     ViewReader rows(*t, {QStringLiteral("ADRE_NAME"), QStringLiteral("ADRE_XYZ")});
                 }),
                 QStringLiteral("Das Feld \"ADRE_XYZ\" existiert nicht in Tabelle \"ADRE\"."));
        // Field names are found in any case, as the cursor finds them.
        ViewReader rows(*t, {QStringLiteral("adre_name")});
        QVERIFY(rows.next());
        QCOMPARE(rows.text(0), QStringLiteral("Alte Mälzerei"));
    }

    // The cursor keeps its record and may move while a reader walks its
    // view; the reader goes on with its own rows.
    void cursorMovesWhileReading()
    {
        auto t = openAdre(QStringLiteral("AD_ID"));
        QVERIFY(t->findKey({3}));
        ViewReader rows(*t, {QStringLiteral("ADRE_ID"), QStringLiteral("ADRE_NAME")});
        // The first row is id 0 although the cursor sits on id 3: the reader starts at the view's
        // start, not at the cursor's record.
        QVERIFY(rows.next());
        QCOMPARE(rows.text(0), QStringLiteral("0"));
        QCOMPARE(rows.utf8(0), QByteArrayView("0"));
        // After the reader's first row the cursor still shows record 3.
        QCOMPARE(t->fieldByName(QStringLiteral("ADRE_NAME")).asString(), QStringLiteral("Dorfkrug"));
        // Moving the cursor and doing a whole-view read between reader steps must not disturb the
        // reader.
        t->first();
        t->next();
        QCOMPARE(fetchedNames(*t).size(), 6);
        QStringList rest;
        while (rows.next())
            rest << rows.text(1);
        // The reader goes on from its second row.
        QCOMPARE(rest, (QStringList{"Bahnhof", "Club Ö", "Dorfkrug", "Eiskeller", "Zelt"}));
        // The cursor stays where first() and next() put it, on id 1.
        QCOMPARE(t->fieldByName(QStringLiteral("ADRE_ID")).asInteger(), 1);
    }
};

QTEST_GUILESS_MAIN(TestViewReader)
#include "tst_viewreader.moc"
