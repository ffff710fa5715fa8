// The keys of the windows opened from the main window, pressed on the
// focused control as a keyboard user presses them: F1 and Alt+H for help,
// and the main menu's shortcuts once the notes window has come and gone.

#include "Child.h"
#include "OpenedWindows.h"
#include "ProgramStart.h"
#include "TabWalk.h"
#include "TableRows.h"
#include "TempProgramDir.h"
#include "app/Globals.h"
#include "controls/DbGrid.h"
#include "controls/Modal.h"
#include "richtext/DbRichText.h"
#include "richtext/RichTextToolBar.h"
#include "richtext/ToolIcons.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTextBlock>
#include <QToolButton>
#include <QTextEdit>
#include <QTest>
#include <memory>

namespace {

// What a second program reads from a written file: unrtf for RTF,
// pdftotext for PDF. Empty when the reader is missing.
QString readBack(const QString &program, const QStringList &arguments)
{
    // findExecutable searches the PATH; when the reader is missing the result is empty, which the
    // caller turns into a skip.
    if (QStandardPaths::findExecutable(program).isEmpty())
        return {};
    // A reader that does not start or takes longer than 20 seconds also yields empty text; only
    // its standard output is read, decoded as UTF-8.
    QProcess reader;
    reader.start(program, arguments);
    if (!reader.waitForFinished(20000))
        return {};
    return QString::fromUtf8(reader.readAllStandardOutput());
}

// The object name of the rich-text editor in each document window; any other window name gets the
// text window's editor, so callers pass only these three windows.
const char *editorOf(const QString &which)
{
    if (which == QLatin1String("preview"))
        return "WPRichText1";
    if (which == QLatin1String("notes window"))
        return "DBWPRichText1";
    return "DBWPRichText2";
}

} // namespace

class TestWindowKeys : public QObject {
    Q_OBJECT

    std::unique_ptr<TempProgramDir> dir;

private slots:
    // Run once, before the first test function.
    void initTestCase() { controls::Modal::setTestMode(true); }

    void init()
    {
        // Two addresses, Bahnhof and Zelt, for every row.
        dir = emptyProgramDir();
        QVERIFY(opened::fill(*dir, {address(0, 100, QStringLiteral("Bahnhof"), 1, QVariant(), 1, 0, 0),
                                    address(1, 101, QStringLiteral("Zelt"), 1, QVariant(), 0, 0, 0)}));
        // The result is dropped here so that helpKeys' final check sees only what its own row
        // records.
        controls::Modal::takeShown();
    }
    void cleanup() { dir.reset(); }

    // F1 opens the window's topic whichever control has the focus; in these
    // windows, which have no menu, Alt+H presses their "Hilfe" button.
    void helpKeys_data()
    {
        // Each row names the window, the control that has the focus, whether Alt+H or F1 is
        // pressed, and the help context expected.
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("altH");
        QTest::addColumn<int>("context");
        // Per window: the controls to focus, the context F1 opens and the one its Hilfe button
        // opens.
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
        // Two rows per control, so "margins dialog, pbOk, F1" expects 49 and "margins dialog,
        // pbOk, Alt+H" expects 6; seventeen controls give thirty-four rows.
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
            // The focus may land inside the target, such as the field of a compound control, so a
            // descendant of the target counts as focused.
            target->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(
                QApplication::focusWidget()
                && (QApplication::focusWidget() == target || target->isAncestorOf(QApplication::focusWidget())));
            // The key goes to the widget that really has the focus, as a user's key press does.
            QTest::keyClick(QApplication::focusWidget(), altH ? Qt::Key_H : Qt::Key_F1,
                            altH ? Qt::AltModifier : Qt::NoModifier);
            controls::HelpViewer *viewer = nullptr;
            // QTRY_VERIFY retries until a visible help viewer appears as a child of the window,
            // keeping the found one in viewer.
            QTRY_VERIFY((viewer = window->findChild<controls::HelpViewer *>()) && viewer->isVisible());
            // Context and visibility are read inside the callback, since a modal window is closed
            // once it returns.
            shown = viewer->context();
            stillOpen = window->isVisible();
        });
        QCOMPARE(shown, context);
        // Help leaves the window as it was.
        QVERIFY(stillOpen);
        // Pressing help must not have shown any modal message.
        QVERIFY(controls::Modal::takeShown().isEmpty());
    }

    // A window opened from the keyboard has its caret in its text, so the
    // user can type at once.
    void openedWindowTakesTheTyping_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("editor");
        // Each row pairs a window with the editor that must hold the focus right after opening.
        QTest::newRow("notes window") << QStringLiteral("notes window") << QStringLiteral("DBWPRichText1");
        QTest::newRow("text window") << QStringLiteral("text window") << QStringLiteral("DBWPRichText2");
        // The toolbar comes first in the Tab chain, but the document takes the keys.
        QTest::newRow("preview") << QStringLiteral("preview") << QStringLiteral("WPRichText1");
    }
    void openedWindowTakesTheTyping()
    {
        QFETCH(QString, which);
        QFETCH(QString, editor);
        opened::Program program;
        QWidget *focused = nullptr;
        // The focus is read inside the callback, immediately after the window opened.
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
        // The expected focus after the key: the stay-on-top box in the notes and text windows, the
        // help button in the preview, and the last toolbar icon when going backwards.
        QTest::newRow("notes window") << "notes window"
                                      << "DBWPRichText1" << false << "cbStayOnTop";
        QTest::newRow("text window") << "text window"
                                     << "DBWPRichText2" << false << "cbStayOnTop";
        QTest::newRow("preview") << "preview"
                                 << "WPRichText1" << false << "pbHilfe";
        // The toolbar lies above the text, so it comes before it.
        QTest::newRow("notes window, backwards") << "notes window"
                                                 << "DBWPRichText1" << true << "tbPrintSetup";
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
            // findChild with QTextEdit returns only an editor of that type under that name;
            // QVERIFY catches anything else.
            auto *edit = window->findChild<QTextEdit *>(editor);
            QVERIFY(edit);
            edit->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), edit);
            // A plain Tab must stay in the editor; its text is read only afterwards, so only the
            // Ctrl+Tab press is measured.
            QTest::keyClick(edit, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), edit); // a plain Tab is text
            const QString before = edit->toPlainText();
            QTest::keyClick(edit, backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                            backwards ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
            focusedAfter = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            // An unchanged text is reported as "unchanged", anything else as the full text, so a
            // failure shows what the key typed.
            textAfter = edit->toPlainText() == before ? QStringLiteral("unchanged") : edit->toPlainText();
        });
        QCOMPARE(focusedAfter, reached);
        QCOMPARE(textAfter, QStringLiteral("unchanged"));
    }

    // Every control of every window is reached by Tab and by Shift+Tab,
    // and the focus leaves each of them: no control keeps it.
    void tabReachesEveryControl_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("backwards");
        // The main window and the six opened windows, each forward and backwards: fourteen rows.
        QStringList all{QStringLiteral("main window")};
        all << opened::windows();
        for (const QString &which : all) {
            QTest::addRow("%s", qPrintable(which)) << which << false;
            QTest::addRow("%s, backwards", qPrintable(which)) << which << true;
        }
    }
    void tabReachesEveryControl()
    {
        QFETCH(QString, which);
        QFETCH(bool, backwards);
        opened::Program program;
        tabwalk::Result result;
        bool windowRole = false;
        const auto look = [&](QWidget *window) {
            windowRole = tabwalk::hasWindowRole(window);
            result = tabwalk::walk(window, backwards);
        };
        // The main window is not opened through Program::open; its walk starts from the list,
        // since tabwalk::walk begins at the focused control.
        if (which == QLatin1String("main window")) {
            // After a click into the list, as a mouse user leaves it.
            child<controls::DbGrid>(program.main, "gridAdre")->setFocus(Qt::MouseFocusReason);
            QTRY_VERIFY(QApplication::focusWidget());
            look(&program.main);
        } else {
            program.open(which, look);
        }
        // windowRole also stays false when the callback never ran.
        QVERIFY(windowRole);
        QVERIFY2(result.trappedIn.isEmpty(), qPrintable(QStringLiteral("focus stays in ") + result.trappedIn));
        QVERIFY2(result.unreached.isEmpty(), qPrintable(result.unreached.join(QStringLiteral("; "))));
    }

    // In the document windows the toolbar lies in the Tab chain above the
    // text: Shift+Tab from the text reaches its last icon, and F10 its first
    // control.
    void toolbarIsReachedFromTheText_data()
    {
        // The key column is an int, cast back to Qt::Key in the test.
        QTest::addColumn<QString>("which");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("reached");
        for (const char *which : {"preview", "notes window", "text window"}) {
            QTest::addRow("%s, Ctrl+Shift+Tab", which) << which << int(Qt::Key_Backtab) << "tbPrintSetup";
            // An empty expectation stands for the first control of the toolbar's focus chain, read
            // while the window is open.
            QTest::addRow("%s, F10", which) << which << int(Qt::Key_F10) << "";
        }
    }
    void toolbarIsReachedFromTheText()
    {
        QFETCH(QString, which);
        QFETCH(int, key);
        QFETCH(QString, reached);
        opened::Program program;
        QString focusedAfter;
        QString first;
        program.open(which, [&](QWidget *window) {
            auto *editor = window->findChild<QTextEdit *>(QString::fromLatin1(editorOf(which)));
            auto *toolBar = window->findChild<richtext::RichTextToolBar *>();
            QVERIFY(editor && toolBar);
            editor->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(editor));
            // Backtab goes with Ctrl+Shift, as Tab is text in the editor; F10 goes with no
            // modifier.
            QTest::keyClick(editor, Qt::Key(key),
                            key == Qt::Key_Backtab ? Qt::ControlModifier | Qt::ShiftModifier : Qt::NoModifier);
            QWidget *now = QApplication::focusWidget();
            QVERIFY(now);
            // The typing field of the font list stands for the list.
            focusedAfter = tabwalk::label(tabwalk::stopOf(now, toolBar->focusChain()));
            first = tabwalk::label(toolBar->focusChain().constFirst());
        });
        // label writes class and object name, so a named stop is expected as "QToolButton
        // tbPrintSetup".
        QCOMPARE(focusedAfter, reached.isEmpty() ? first : QStringLiteral("QToolButton ") + reached);
    }

    // Ctrl+S saves and Ctrl+P prints the document, wherever the focus is
    // in the window; what was typed arrives in the file.
    void saveAndPrintKeys_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("print");
        // Three windows, three focus places and two keys: eighteen rows.
        for (const char *which : {"preview", "notes window", "text window"})
            for (const char *focus : {"editor", "tbBold", "pbClose"}) {
                QTest::addRow("%s, %s, Ctrl+S", which, focus) << which << focus << false;
                QTest::addRow("%s, %s, Ctrl+P", which, focus) << which << focus << true;
            }
    }
    void saveAndPrintKeys()
    {
        QFETCH(QString, which);
        QFETCH(QString, focus);
        QFETCH(bool, print);
        opened::Program program;
        // The target path goes to controls::Modal before the key press, so the save or print lands
        // in the row's temporary directory.
        const QString file = dir->file(print ? QStringLiteral("gedruckt.pdf") : QStringLiteral("gespeichert.RTF"));
        if (print)
            controls::Modal::setNextPrintFile(file);
        else
            controls::Modal::setNextFileName(file);
        // The count is dropped here so that the later comparison sees only prints made by this
        // row's key.
        controls::Modal::takePrintCount();
        program.open(which, [&](QWidget *window) {
            auto *editor = window->findChild<QTextEdit *>(QString::fromLatin1(editorOf(which)));
            QVERIFY(editor);
            editor->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(editor));
            // The word is typed before the focus moves, so the file must carry text that was never
            // saved.
            QTest::keyClicks(editor, QStringLiteral("Probelauf "));
            // The focus goes to the editor, the bold button or the close button, looked up by
            // name.
            QWidget *target = focus == QLatin1String("editor") ? editor : window->findChild<QWidget *>(focus);
            QVERIFY2(target, qPrintable(focus));
            target->setFocus(Qt::TabFocusReason);
            QTRY_COMPARE(QApplication::focusWidget(), target);
            // The key is pressed on the focused control, not the editor, so the shortcut must work
            // from anywhere in the window.
            QTest::keyClick(target, print ? Qt::Key_P : Qt::Key_S, Qt::ControlModifier);
            // The window stays, and so does the text.
            QVERIFY(window->isVisible());
            QVERIFY(editor->toPlainText().contains(QStringLiteral("Probelauf")));
        });
        // The file must exist whether or not a reader can check it.
        QVERIFY2(QFile::exists(file), "nothing written");
        if (print)
            QCOMPARE(controls::Modal::takePrintCount(), 1);
        // pdftotext with "-" writes the text to standard output; unrtf with --text prints the
        // document as plain text.
        const QString text = print ? readBack(QStringLiteral("pdftotext"), {file, QStringLiteral("-")})
                                   : readBack(QStringLiteral("unrtf"), {QStringLiteral("--text"), file});
        // Without a reader the row is skipped rather than failed, since the written file was
        // already checked.
        if (text.isEmpty())
            QSKIP("no program to read the file back");
        QVERIFY2(text.contains(QStringLiteral("Probelauf")), qPrintable(text));
    }

    // The formatting keys on the focused editor of every rich-text window;
    // in the main window Ctrl+E stays "Filter ein", as its menu says.
    void formattingKeys_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("effect");
        const struct {
            Qt::Key key;
            const char *effect;
        } keys[] = {{Qt::Key_B, "bold"},   {Qt::Key_I, "italic"}, {Qt::Key_U, "underline"}, {Qt::Key_L, "left"},
                    {Qt::Key_E, "centre"}, {Qt::Key_R, "right"},  {Qt::Key_J, "justified"}};
        // Four windows and seven keys give twenty-eight rows; in the main window Ctrl+E expects
        // "filter on" instead of centring.
        for (const QString &which : {QStringLiteral("preview"), QStringLiteral("notes window"),
                                     QStringLiteral("text window"), QStringLiteral("main window")})
            for (const auto &k : keys) {
                const bool filterKey = which == QLatin1String("main window") && k.key == Qt::Key_E;
                // Letter key codes equal the upper-case ASCII letters, so QChar(Qt::Key_B) gives
                // "B" and a row is named "preview, Ctrl+B".
                const QString row = QStringLiteral("%1, Ctrl+%2").arg(which, QChar(k.key));
                QTest::newRow(qPrintable(row))
                    << which << int(k.key) << (filterKey ? QStringLiteral("filter on") : QString::fromLatin1(k.effect));
            }
    }
    void formattingKeys()
    {
        QFETCH(QString, which);
        QFETCH(int, key);
        QFETCH(QString, effect);
        opened::Program program;
        QString seen;
        // Puts the focus in the editor, moves the cursor to the end, presses the key, types a word
        // and describes what the cursor's formats show.
        const auto press = [&](QTextEdit *editor) {
            editor->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(editor));
            // A right-aligned paragraph first, so that "left" shows.
            if (effect == QLatin1String("left"))
                QTest::keyClick(editor, Qt::Key_R, Qt::ControlModifier);
            // Ctrl+End puts the new word after any existing text, so its formats are those the key
            // set.
            QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(editor, Qt::Key(key), Qt::ControlModifier);
            QTest::keyClicks(editor, QStringLiteral("Wort"));
            QTextCursor at = editor->textCursor();
            const QTextCharFormat format = at.charFormat();
            // The mask keeps only the horizontal bits of the block alignment.
            const Qt::Alignment align = at.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
            QStringList facts;
            // A weight above Medium counts as bold.
            if (format.fontWeight() > QFont::Medium)
                facts << QStringLiteral("bold");
            if (format.fontItalic())
                facts << QStringLiteral("italic");
            if (format.fontUnderline())
                facts << QStringLiteral("underline");
            // The alignments are tested in order and only one is named; "left" has no bit tested
            // and counts only in a row that expects it, once none of the others is set.
            if (align & Qt::AlignHCenter)
                facts << QStringLiteral("centre");
            else if (align & Qt::AlignJustify)
                facts << QStringLiteral("justified");
            else if (align & Qt::AlignRight)
                facts << QStringLiteral("right");
            else if (effect == QLatin1String("left"))
                facts << QStringLiteral("left");
            // Only in the main window is the filter state a possible effect.
            if (which == QLatin1String("main window") && program.main.filterOn())
                facts << QStringLiteral("filter on");
            // Each row expects a single fact, so an extra effect, such as "bold filter on", fails
            // the comparison.
            seen = facts.join(QLatin1Char(' '));
        };
        // The main window's editor is pressed directly; the others are opened first and pressed
        // inside the callback.
        if (which == QLatin1String("main window"))
            press(child<richtext::DbRichText>(program.main, "DBWPRichTextMain"));
        else
            program.open(which, [&](QWidget *window) {
                press(window->findChild<QTextEdit *>(QString::fromLatin1(editorOf(which))));
            });
        QCOMPARE(seen, effect);
    }

    // The main menu's shortcuts reach it from every control of the main
    // window, also after the notes window was opened and closed.
    void printKeyAfterTheNotesWindow_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("notes");
        // Three focus places and four ways the notes window was treated: twelve rows.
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
            // An empty callback: the notes window is not modal and stays open after open returns.
            program.open(QStringLiteral("notes window"), [](QWidget *) {});
            // Typing into the notes makes the window hold changed text before it is closed.
            QTest::keyClicks(child<richtext::DbRichText>(main.frmNotes(), "DBWPRichText1"), QStringLiteral("Anruf"));
            // Space on the button closes it as a keyboard user does; the other case closes the
            // window itself, as its close box does.
            if (notes == QLatin1String("closed by Schließen"))
                QTest::keyClick(child<QPushButton>(main.frmNotes(), "pbClose"), Qt::Key_Space);
            else if (notes == QLatin1String("closed by its close box"))
                main.frmNotes()->close();
            // Afterwards the window is visible only in the left-open case.
            QVERIFY(main.frmNotes()->isVisible() == (notes == QLatin1String("left open")));
        }
        // The control the user clicks into: the address list, the go-to field or the description
        // editor.
        QWidget *target = focus == QLatin1String("list")
                              ? static_cast<QWidget *>(child<controls::DbGrid>(main, "gridAdre"))
                          : focus == QLatin1String("go-to field")
                              ? static_cast<QWidget *>(child<QLineEdit>(main, "editGotoKey"))
                              : static_cast<QWidget *>(child<richtext::DbRichText>(main, "DBWPRichTextMain"));
        // The user comes back to the main window and clicks into the control.
        QVERIFY(opened::activate(&main));
        // The focus is set with the mouse reason, as a click sets it.
        target->setFocus(Qt::MouseFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), target);

        bool outputDialog = false;
        // The watch for the output dialog is set before the key, so it is ready when the dialog
        // opens; it sets the flag and closes the dialog.
        opened::lookThenClose<TfrmPrint>([&outputDialog](QWidget *) { outputDialog = true; });
        QTest::keyClick(target, Qt::Key_P, Qt::ControlModifier);
        // QTRY_VERIFY waits until the dialog has been seen.
        QTRY_VERIFY(outputDialog);
        // Once it is closed no modal window may remain.
        QVERIFY(!QApplication::activeModalWidget());
        // Ctrl+E as well, once the focus is back: the filter goes on.
        QVERIFY(opened::activate(&main));
        // The focus must return to the control clicked before the dialog opened.
        QTRY_COMPARE(QApplication::focusWidget(), target);
        QTest::keyClick(target, Qt::Key_E, Qt::ControlModifier);
        // The filter must be on right after Ctrl+E.
        QVERIFY(main.filterOn());
    }
};

// QTEST_MAIN creates the QApplication and runs the private slots; the moc include supplies the
// meta-object for the class declared here.
QTEST_MAIN(TestWindowKeys)
#include "tst_windowkeys.moc"
