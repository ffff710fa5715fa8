// The help viewer: where it opens, how it closes, what it shows.

#include "controls/HelpViewer.h"
#include "controls/Modal.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>

class TestHelpViewer : public QObject {
    Q_OBJECT

    static QString helpFile() { return QStringLiteral(TOURBUCH_HELP_FILE); }

private slots:
    void initTestCase() { controls::Modal::setTestMode(true); }

    // Beside the caller where there is room; never off the screen.
    void besideCaller_data()
    {
        QTest::addColumn<QRect>("caller");
        QTest::addColumn<QRect>("expected");
        // The size every placement row asks for; besideCaller below is called with this same size.
        const QSize size(460, 380);
        // Screen 0,0 1280 x 1024; the gap between the windows is 8.
        QTest::newRow("room on the right") << QRect(100, 100, 312, 284) << QRect(QPoint(420, 100), size);
        // On the right it would end at 1208 + 460, past 1280, so it goes left: 800 − 8 − 460 =
        // 332.
        QTest::newRow("room only on the left") << QRect(800, 200, 400, 300) << QRect(QPoint(332, 200), size);
        // The right side ends at 908 + 460 = 1368, 88 short, while the left has room: 500 − 8 −
        // 460 = 32.
        QTest::newRow("right a little short, left ample") << QRect(500, 50, 400, 300) << QRect(QPoint(32, 50), size);
        // Right has 1280 − 908 = 372, left has 400 − 8 = 392, and both are under 460. The left is
        // roomier, so the width becomes 392 at x 0 and the height stays.
        QTest::newRow("both short: narrowed on the roomier side") << QRect(400, 0, 500, 300) << QRect(0, 0, 392, 380);
        // Right of the caller at 308, but 900 + 380 passes 1024, so y becomes 1024 − 380 = 644.
        QTest::newRow("low caller: moved up onto the screen")
            << QRect(100, 900, 200, 100) << QRect(QPoint(308, 644), size);
        // With no room on either side it covers the caller at the right edge: 1280 − 460 = 820.
        QTest::newRow("caller fills the screen: over it, at the edge")
            << QRect(0, 0, 1280, 1024) << QRect(QPoint(820, 0), size);
        // Left room is 100 − 8 = 92 and right room is 1280 − 1268 = 12. The larger left gets it at
        // x 0 at full size, over the caller.
        QTest::newRow("caller nearly fills it, more room left")
            << QRect(100, 20, 1160, 900) << QRect(QPoint(0, 20), size);
    }
    void besideCaller()
    {
        QFETCH(QRect, caller);
        QFETCH(QRect, expected);
        const QRect screen(0, 0, 1280, 1024);
        const QRect placed = controls::HelpViewer::besideCaller(caller, QSize(460, 380), screen, 320);
        QCOMPARE(placed, expected);
        // Whatever the case, the result must lie fully on the screen.
        QVERIFY(screen.contains(placed));
    }

    void opensBesideItsCallerInTheProgramFont()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget caller;
        caller.setGeometry(screen.left() + 10, screen.top() + 10, 200, 150);
        caller.show();
        auto *viewer = controls::HelpViewer::showTopic(&caller, helpFile(), 4);
        QVERIFY(viewer && viewer->isVisible());
        QCOMPARE(viewer->parentWidget(), &caller);
        QVERIFY(!viewer->frameGeometry().intersects(caller.frameGeometry()));
        // Placed to the right of the caller's frame, with no overlap.
        QVERIFY(viewer->x() > caller.frameGeometry().right());
        QCOMPARE(viewer->font().family(), QStringLiteral("Arial"));
        QCOMPARE(viewer->font().pixelSize(), 13);
        QCOMPARE(viewer->browser()->font().family(), QStringLiteral("Arial"));
        QCOMPARE(viewer->topicTitle(), QStringLiteral("Filter ändern"));
        QCOMPARE(viewer->closeButton()->text(), QStringLiteral("Schließen"));

        // Moved by the user, it stays there for the next topic.
        viewer->move(screen.left() + 40, screen.top() + 60);
        const QPoint moved = viewer->pos();
        // While the viewer exists, showTopic gives back the same window with the new topic and
        // does not place it anew.
        QCOMPARE(controls::HelpViewer::showTopic(&caller, helpFile(), 2), viewer);
        QCOMPARE(viewer->pos(), moved);
        QCOMPARE(viewer->context(), 2);
    }

    void closes_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape in the text") << QStringLiteral("Escape");
        QTest::newRow("Schließen clicked") << QStringLiteral("click");
        QTest::newRow("Space on Schließen") << QStringLiteral("Space");
    }
    void closes()
    {
        QFETCH(QString, how);
        QWidget caller;
        caller.show();
        auto *viewer = controls::HelpViewer::showTopic(&caller, helpFile(), 2);
        QVERIFY(viewer);
        viewer->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(viewer));
        if (how == QLatin1String("Escape")) {
            viewer->browser()->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else if (how == QLatin1String("click")) {
            viewer->closeButton()->click();
        } else {
            viewer->closeButton()->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        }
        // Closing only hides the viewer; the caller stays visible, and the next showTopic shows
        // the same viewer again.
        QVERIFY(!viewer->isVisible());
        QVERIFY(caller.isVisible());
        // Opened again where it was.
        QCOMPARE(controls::HelpViewer::showTopic(&caller, helpFile(), 2), viewer);
        QVERIFY(viewer->isVisible());
    }
};

QTEST_MAIN(TestHelpViewer)
#include "tst_helpviewer.moc"
