// Whole numbers read from stored values: a query's column read in bulk
// gives what the cursor's field gives for the same value, number or error.

#include "TempProgramDir.h"
#include "data/Session.h"
#include "data/Statement.h"
#include "data/Table.h"
#include "data/WholeNumber.h"

#include <QTest>
#include <memory>
#include <optional>

// Lets std::optional<int> serve as a QTest data column.
Q_DECLARE_METATYPE(std::optional<int>)

class TestWholeNumber : public QObject {
    Q_OBJECT

private slots:
    void columnReadsAsTheField_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("literal");
        QTest::addColumn<std::optional<int>>("expected");
        // An empty expectation means the field throws DatabaseError and the column read gives no
        // number.
        const std::optional<int> none;
        // The leading zero is dropped: '04109' gives 4109.
        QTest::newRow("digits") << "ADRE_PLZ"
                                << "'04109'" << std::optional<int>(4109);
        QTest::newRow("blanks around") << "ADRE_PLZ"
                                       << "'  12345 '" << std::optional<int>(12345);
        // A tab and a line break count as blanks, as spaces do.
        QTest::newRow("tab and line break around") << "ADRE_PLZ"
                                                   << "char(9) || '77' || char(10)" << std::optional<int>(77);
        QTest::newRow("signs") << "ADRE_PLZ"
                               << "'-3'" << std::optional<int>(-3);
        QTest::newRow("plus") << "ADRE_PLZ"
                              << "'+8'" << std::optional<int>(8);
        QTest::newRow("ten digits") << "ADRE_PLZ"
                                    << "'2147483647'" << std::optional<int>(2147483647);
        // One past the largest int, 2147483647; it gives no number rather than wrapping around.
        QTest::newRow("beyond an int") << "ADRE_PLZ"
                                       << "'2147483648'" << none;
        QTest::newRow("letters after") << "ADRE_PLZ"
                                       << "'12a'" << none;
        QTest::newRow("blank inside") << "ADRE_PLZ"
                                      << "'1 2'" << none;
        QTest::newRow("empty text") << "ADRE_PLZ"
                                    << "''" << none;
        QTest::newRow("only blanks") << "ADRE_PLZ"
                                     << "'   '" << none;
        // A digit outside ASCII is not accepted.
        QTest::newRow("arabic digits") << "ADRE_PLZ"
                                       << "'٣'" << none;
        // NULL reads as 0, not as an error.
        QTest::newRow("null") << "ADRE_PLZ"
                              << "NULL" << std::optional<int>(0);
        QTest::newRow("integer") << "ADRE_TYP"
                                 << "3" << std::optional<int>(3);
        // The fraction is cut toward zero: -2.75 gives -2, not -3.
        QTest::newRow("real loses its fraction") << "ADRE_TYP"
                                                 << "-2.75" << std::optional<int>(-2);
        QTest::newRow("text in an integer field") << "ADRE_TYP"
                                                  << "'x1'" << none;
        // Bytes are read like text digits.
        QTest::newRow("bytes") << "ADRE_TYP"
                               << "X'3432'" << std::optional<int>(42);
    }
    void columnReadsAsTheField()
    {
        QFETCH(QString, column);
        QFETCH(QString, literal);
        QFETCH(std::optional<int>, expected);
        TempProgramDir dir;
        dir.createAllTables();
        dir.exec(QStringLiteral("ADRE"),
                 {QStringLiteral("INSERT INTO ADRE (ADRE_ID, %1) VALUES (1, %2)").arg(column, literal)});

        data::Table table;
        table.setTableName(QStringLiteral("ADRE"));
        table.open();
        std::optional<int> field;
        // The catch leaves field empty, so a thrown error compares equal to an empty expectation.
        try {
            field = table.fieldByName(column).asInteger();
        } catch (const data::DatabaseError &) {
        }
        QCOMPARE(field, expected);

        data::Session &session = data::Session::instance();
        // A second connection to the same table file reads the raw column through a statement,
        // bypassing the cursor.
        const auto connection = session.connect(
            session.tableFilePath(QStringLiteral("Tourbuch"), QStringLiteral("ADRE")), QStringLiteral("ADRE"));
        data::Statement select(*connection, QStringLiteral("SELECT %1 FROM ADRE").arg(column));
        QVERIFY(select.step());
        // The bulk read must give the same number, or none, as the field did.
        QCOMPARE(select.wholeNumber(0), expected);
        // The text itself reads the same from a QString and from its bytes.
        if (!select.isNull(0))
            QCOMPARE(data::wholeNumber(QStringView(select.text(0))), data::wholeNumber(select.text(0).toUtf8()));
    }
};

QTEST_GUILESS_MAIN(TestWholeNumber)
#include "tst_wholenumber.moc"
