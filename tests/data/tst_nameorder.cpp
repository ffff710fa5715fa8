/*
 * Tests data::compareNames against pairs with an expected sign, checking each pair in both orders
 * so the order is antisymmetric. The rows fix the rules: case is ignored (umlauts too), an umlaut
 * sorts beside its plain vowel but after it, ß sorts before t, digits come before letters, and a
 * prefix or the empty string comes first.
 */
#include "data/NameOrder.h"

#include <QTest>

class TestNameOrder : public QObject {
    Q_OBJECT
private slots:
    void order_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("case ignored") << "ROCKFABRIK"
                                      << "rockfabrik" << 0;
        QTest::newRow("umlaut case ignored") << "ÄRGER"
                                             << "ärger" << 0;
        QTest::newRow("umlaut beside its vowel") << "Ärger"
                                                 << "Bahnhof" << -1;
        QTest::newRow("a before umlaut a") << "Arger"
                                           << "Ärger" << -1;
        QTest::newRow("sharp s before t") << "Straße"
                                          << "Strat" << -1;
        QTest::newRow("digits first") << "3 Tage Wach"
                                      << "Alte Mälzerei" << -1;
        QTest::newRow("prefix first") << "Alte"
                                      << "Alte Mälzerei" << -1;
        QTest::newRow("empty first") << ""
                                     << "A" << -1;
    }
    void order()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const int c = data::compareNames(a, b);
        // Only the sign of the result is specified, so it is folded to -1, 0 or 1 before
        // comparing.
        QCOMPARE(c < 0 ? -1 : (c > 0 ? 1 : 0), sign);
        const int r = data::compareNames(b, a);
        // Swapping the arguments must flip the sign; for the equal rows, 0 stays 0.
        QCOMPARE(r < 0 ? -1 : (r > 0 ? 1 : 0), -sign);
    }
};

QTEST_GUILESS_MAIN(TestNameOrder)
#include "tst_nameorder.moc"
