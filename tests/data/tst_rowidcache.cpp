// The row ids of the last views a cursor read.

#include "data/RowIdCache.h"

#include <QTest>

using data::RowIdCache;

class TestRowIdCache : public QObject {
    Q_OBJECT

private slots:
    // A view's ids are found only while the file is at the change count
    // they were read at.
    void foundOnlyForTheSameViewAndFileState_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<qint64>("changes");
        QTest::addColumn<bool>("found");
        QTest::newRow("same view, file unchanged") << "AD_NAME" << qint64(7) << true;
        QTest::newRow("same view, file changed") << "AD_NAME" << qint64(8) << false;
        QTest::newRow("other view") << "AD_ID" << qint64(7) << false;
        QTest::newRow("view names differ only in case") << "ad_name" << qint64(7) << false;
    }

    void foundOnlyForTheSameViewAndFileState()
    {
        QFETCH(QString, view);
        QFETCH(qint64, changes);
        QFETCH(bool, found);
        RowIdCache cache;
        cache.store("AD_NAME", 7, {3, 1, 2});
        const std::vector<qint64> *ids = cache.find(view, changes);
        QCOMPARE(ids != nullptr, found);
        if (ids)
            QCOMPARE(*ids, (std::vector<qint64>{3, 1, 2}));
    }

    // Two views are kept: switching back and forth reads neither again; a
    // third view pushes out the one kept first, and only that one.
    void keepsTheLastTwoViews()
    {
        RowIdCache cache;
        cache.store("A", 1, {1});
        cache.store("B", 1, {2});
        QVERIFY(cache.find("A", 1));
        QVERIFY(cache.find("B", 1));
        cache.store("C", 1, {3});
        QCOMPARE(cache.size(), std::size_t(2));
        QVERIFY(!cache.find("A", 1));
        QCOMPARE(*cache.find("B", 1), std::vector<qint64>{2});
        QCOMPARE(*cache.find("C", 1), std::vector<qint64>{3});
    }

    // A view read again after a change is kept beside its stale copy, which
    // is never found again; an empty view is a view like any other.
    void staleCopiesAreNeverFound()
    {
        RowIdCache cache;
        cache.store("A", 1, {1, 2});
        cache.store("A", 2, {});
        QVERIFY(!cache.find("A", 3));
        const std::vector<qint64> *ids = cache.find("A", 2);
        QVERIFY(ids);
        QVERIFY(ids->empty());
        cache.clear();
        QVERIFY(!cache.find("A", 2));
        QCOMPARE(cache.size(), std::size_t(0));
    }
};

QTEST_GUILESS_MAIN(TestRowIdCache)
#include "tst_rowidcache.moc"
