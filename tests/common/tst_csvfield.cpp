/*
 * Checks the CSV field writer row by row: each row pairs an input with the exact text csv::field
 * must give, and the same row also decides the expected csv::needsQuotes answer. A field counts as
 * needing quotes exactly when writing it changes it.
 */
#include "common/CsvField.h"

#include <QtTest>

class TestCsvField : public QObject {
    Q_OBJECT
private slots:
    void quoting_data();
    void quoting();
};

void TestCsvField::quoting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << "Zeche Bochum"
                           << "Zeche Bochum";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("umlauts and blanks") << " Müller & Söhne "
                                        << " Müller & Söhne ";
    QTest::newRow("separator") << "Bar; Café"
                               << "\"Bar; Café\"";
    // Each embedded double quote is doubled and the whole field is wrapped, so Club "Rot" is
    // written as "Club ""Rot""".
    QTest::newRow("double quote") << "Club \"Rot\""
                                  << "\"Club \"\"Rot\"\"\"";
    QTest::newRow("tab") << "a\tb"
                         << "\"a\tb\"";
    QTest::newRow("line feed") << "a\nb"
                               << "\"a\nb\"";
    QTest::newRow("carriage return") << "a\rb"
                                     << "\"a\rb\"";
    QTest::newRow("single quote stays") << "Rock'n'Roll"
                                        << "Rock'n'Roll";
}

void TestCsvField::quoting()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    QCOMPARE(csv::field(text), written);
    // needsQuotes must agree with field: it is true for the separator, quote, tab, line feed and
    // carriage return rows, and false where the text comes back unchanged.
    QCOMPARE(csv::needsQuotes(text), written != text);
}

QTEST_GUILESS_MAIN(TestCsvField)
#include "tst_csvfield.moc"
