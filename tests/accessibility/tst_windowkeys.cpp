// The keys of the windows opened from the main window, pressed on the
// focused control as a keyboard user presses them: F1 and Alt+H for help,
// and the main menu's shortcuts once the notes window has come and gone.

#include "Child.h"
#include "OpenedWindows.h"
#include "ProgramStart.h"
#include "TempProgramDir.h"
#include "app/Globals.h"
#include "controls/DbGrid.h"
#include "controls/Modal.h"
#include "richtext/DbRichText.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTextEdit>
#include <QTest>
#include <memory>

class TestWindowKeys : public QObject {
    Q_OBJECT

    std::unique_ptr<TempProgramDir> dir;

private slots:
    void initTestCase() { controls::Modal::setTestMode(true); }

    void init()
    {
        dir = emptyProgramDir();
        QVERIFY(opened::fill(*dir, QStringLiteral("(0, 100, 'Bahnhof', 1, 1, 0, 0), (1, 101, 'Zelt', 1, 0, 0, 0)")));
        controls::Modal::takeShown();
    }
    void cleanup() { dir.reset(); }

    // F1 opens the window's topic whichever control has the focus; in these
    // windows, which have no menu, Alt+H presses their "Hilfe" button.
    void helpKeys_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("altH");
        QTest::addColumn<int>("context");
        const struct {
            const char *which;
            QList<const char *> controls;
            int f1, button;
        } windows[] = {
            {"output dialog", {"rb1", "rb4", "pbDrucken", "pbClose"}, 5, 5},
            {"preview", {"WPRichText1", "pbClose"}, 5, 5},
            {"margins dialog", {"dfRandL", "dfRandU", "pbOk", "pbCancel"}, 49, 6},
            {"notes window", {"DBWPRichText1", "cbStayOnTop", "pbClose"}, 7, 7},
            {"text window", {"DBWPRichText2", "pbClose"}, 8, 8},
            {"picture window", {"cbStayOnTop", "pbClose"}, 9, 9},
        };
        for (const auto &w : windows)
            for (const char *control : w.controls) {
                QTest::addRow("%s, %s, F1", w.which, control)
                    << QString::fromLatin1(w.which) << QString::fromLatin1(control) << false << w.f1;
                QTest::addRow("%s, %s, Alt+H", w.which, control)
                    << QString::fromLatin1(w.which) << QString::fromLatin1(control) << true << w.button;
            }
    }
    void helpKeys()
    {
        QFETCH(QString, which);
        QFETCH(QString, control);
        QFETCH(bool, altH);
        QFETCH(int, context);
        opened::Program program;
        int shown = 0;
        bool stillOpen = false;
        program.open(which, [&](QWidget *window) {
            auto *target = window->findChild<QWidget *>(control);
            QVERIFY2(target, qPrintable(control));
            target->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(
                QApplication::focusWidget()
                && (QApplication::focusWidget() == target || target->isAncestorOf(QApplication::focusWidget())));
            QTest::keyClick(QApplication::focusWidget(), altH ? Qt::Key_H : Qt::Key_F1,
                            altH ? Qt::AltModifier : Qt::NoModifier);
            controls::HelpViewer *viewer = nullptr;
            QTRY_VERIFY((viewer = window->findChild<controls::HelpViewer *>()) && viewer->isVisible());
            shown = viewer->context();
            stillOpen = window->isVisible();
        });
        QCOMPARE(shown, context);
        // Help leaves the window as it was.
        QVERIFY(stillOpen);
        QVERIFY(controls::Modal::takeShown().isEmpty());
    }

    // A window opened from the keyboard has its caret in its text, so the
    // user can type at once.
    void openedWindowTakesTheTyping_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("editor");
        QTest::newRow("notes window") << QStringLiteral("notes window") << QStringLiteral("DBWPRichText1");
        QTest::newRow("text window") << QStringLiteral("text window") << QStringLiteral("DBWPRichText2");
    }
    void openedWindowTakesTheTyping()
    {
        QFETCH(QString, which);
        QFETCH(QString, editor);
        opened::Program program;
        QWidget *focused = nullptr;
        program.open(which, [&](QWidget *) { focused = QApplication::focusWidget(); });
        QVERIFY(focused);
        QCOMPARE(focused->objectName(), editor);
    }

    // Tab is text in these editors; Ctrl+Tab and Ctrl+Shift+Tab leave them,
    // as in the platform's multi-line fields, so the keyboard reaches the
    // buttons.
    void ctrlTabLeavesTheText_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("editor");
        QTest::addColumn<bool>("backwards");
        QTest::addColumn<QString>("reached");
        QTest::newRow("notes window") << "notes window"
                                      << "DBWPRichText1" << false << "cbStayOnTop";
        QTest::newRow("text window") << "text window"
                                     << "DBWPRichText2" << false << "cbStayOnTop";
        QTest::newRow("preview") << "preview"
                                 << "WPRichText1" << false << "pbHilfe";
        QTest::newRow("notes window, backwards") << "notes window"
                                                 << "DBWPRichText1" << true << "pbClose";
    }
    void ctrlTabLeavesTheText()
    {
        QFETCH(QString, which);
        QFETCH(QString, editor);
        QFETCH(bool, backwards);
        QFETCH(QString, reached);
        opened::Program program;
        QString focusedAfter;
        QString textAfter;
        program.open(which, [&](QWidget *window) {
            auto *edit = window->findChild<QTextEdit *>(editor);
            QVERIFY(edit);
            edit->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), edit);
            QTest::keyClick(edit, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), edit); // a plain Tab is text
            const QString before = edit->toPlainText();
            QTest::keyClick(edit, backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                            backwards ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
            focusedAfter = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            textAfter = edit->toPlainText() == before ? QStringLiteral("unchanged") : edit->toPlainText();
        });
        QCOMPARE(focusedAfter, reached);
        QCOMPARE(textAfter, QStringLiteral("unchanged"));
    }

    // The main menu's shortcuts reach it from every control of the main
    // window, also after the notes window was opened and closed.
    void printKeyAfterTheNotesWindow_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("notes");
        for (const char *focus : {"list", "go-to field", "description"})
            for (const char *notes : {"never opened", "closed by Schließen", "closed by its close box", "left open"})
                QTest::addRow("%s, notes %s", focus, notes) << QString::fromLatin1(focus) << QString::fromLatin1(notes);
    }
    void printKeyAfterTheNotesWindow()
    {
        QFETCH(QString, focus);
        QFETCH(QString, notes);
        opened::Program program;
        TfrmMain &main = program.main;
        if (notes != QLatin1String("never opened")) {
            program.open(QStringLiteral("notes window"), [](QWidget *) {});
            QTest::keyClicks(child<richtext::DbRichText>(main.frmNotes(), "DBWPRichText1"), QStringLiteral("Anruf"));
            if (notes == QLatin1String("closed by Schließen"))
                QTest::keyClick(child<QPushButton>(main.frmNotes(), "pbClose"), Qt::Key_Space);
            else if (notes == QLatin1String("closed by its close box"))
                main.frmNotes()->close();
            QVERIFY(main.frmNotes()->isVisible() == (notes == QLatin1String("left open")));
        }
        QWidget *target = focus == QLatin1String("list")
                              ? static_cast<QWidget *>(child<controls::DbGrid>(main, "gridAdre"))
                          : focus == QLatin1String("go-to field")
                              ? static_cast<QWidget *>(child<QLineEdit>(main, "editGotoKey"))
                              : static_cast<QWidget *>(child<richtext::DbRichText>(main, "DBWPRichTextMain"));
        // The user comes back to the main window and clicks into the control.
        QVERIFY(opened::activate(&main));
        target->setFocus(Qt::MouseFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), target);

        bool outputDialog = false;
        opened::lookThenClose<TfrmPrint>([&outputDialog](QWidget *) { outputDialog = true; });
        QTest::keyClick(target, Qt::Key_P, Qt::ControlModifier);
        QTRY_VERIFY(outputDialog);
        QVERIFY(!QApplication::activeModalWidget());
        // Ctrl+E as well, once the focus is back: the filter goes on.
        QVERIFY(opened::activate(&main));
        QTRY_COMPARE(QApplication::focusWidget(), target);
        QTest::keyClick(target, Qt::Key_E, Qt::ControlModifier);
        QVERIFY(main.filterOn());
    }
};

QTEST_MAIN(TestWindowKeys)
#include "tst_windowkeys.moc"
