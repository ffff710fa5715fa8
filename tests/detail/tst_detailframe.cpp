// What the notes, text and picture windows share: placement, stay-on-top
// choice, minimum size while active, the bottom panel's buttons, help.

#include "Child.h"
#include "DetailFixture.h"

#include "controls/HelpViewer.h"
#include "detail/DispBild.h"
#include "detail/DispText.h"
#include "detail/Notes.h"
#include "mainwin/TourbuchMain.h"
#include "richtext/DbRichText.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

using namespace fixture;

namespace {
// Kinds index the rows of eachWindow_data and travel through the QTest columns as plain int.
enum Kind { Notes, Text, Picture };
} // namespace

// Each test builds its windows with start() over the fixture's fresh program directory. Cleanup
// ends them through stop() whenever a main window exists.
class TestDetailFrame : public ViewerTest {
    Q_OBJECT

    // Ends the run as the program does: the notes window first, the main
    // window last (its destruction writes the settings).
    void stop()
    {
        main->destroyNotesWindow();
        // The casts give both pointers the common type QWidget*, which a braced list of two
        // different window types could not deduce.
        for (QWidget *w : {static_cast<QWidget *>(picture.get()), static_cast<QWidget *>(text.get())})
            if (w->isVisible())
                w->hide();
        // The viewers go before the main window, because the picture window was constructed from a
        // pointer to the main window's table.
        picture.reset();
        text.reset();
        main.reset();
    }
    // Opens a window the way the user does.
    DetailWindow *open(Kind kind)
    {
        // The notes window is reached only through the main window, which hands it out after the
        // button click.
        if (kind == Notes) {
            child<QPushButton>(main, "pbNotizen")->click();
            return main->frmNotes();
        }
        // Address id 0 links studio 1, whose record holds both a text and a picture, so the
        // viewers open with content.
        main->tblAdre().findKey({0}); // a studio with text and picture
        child<QPushButton>(main, "pbInfos")->click();
        return kind == Text ? static_cast<DetailWindow *>(text.get()) : picture.get();
    }
    // Unlike open, clicks nothing: the notes window is still null before its first opening, while
    // both viewers exist from start() on.
    DetailWindow *existing(Kind kind)
    {
        switch (kind) {
        case Notes:
            return main->frmNotes();
        case Text:
            return text.get();
        case Picture:
            return picture.get();
        }
        // Reached only for a value outside the enumerators; it keeps every path returning a value.
        return nullptr;
    }
    // Reads the window flag itself, so the tests can check it apart from the check box.
    static bool onTop(QWidget *w) { return w->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

private slots:
    // Set once for the whole run; cleanup then demands that each test has taken every box it
    // caused through takeShown.
    void initTestCase() { controls::Modal::setTestMode(true); }

    void init() { dir = freshProgramDir(); }
    // The directory goes last, because stopping destroys the main window, which writes the
    // settings into it. A box still waiting fails the test that left it.
    void cleanup()
    {
        if (main)
            stop();
        QVERIFY(controls::Modal::takeShown().isEmpty());
        dir.reset();
    }

    // Shared rows for the per-window tests. The kind is an int because QTest columns need a known
    // metatype. Then come the settings section, the default outer frame, the minimum outer size
    // and the help context.
    void eachWindow_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QRect>("defaultPlacement");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<int>("helpContext");
        QTest::newRow("notes") << int(Notes) << "NOTIZEN" << QRect(30, 64, 634, 342) << QSize(420, 220) << 7;
        QTest::newRow("text") << int(Text) << "TEXTE" << QRect(39, 61, 637, 452) << QSize(520, 220) << 8;
        QTest::newRow("picture") << int(Picture) << "BILDER" << QRect(146, 36, 440, 352) << QSize(440, 220) << 9;
    }

    // Each _data slot only reuses the shared rows; QTest then runs the test once per row.
    void firstShowingAtTheDefaults_data() { eachWindow_data(); }
    // On a fresh directory without settings, each window opens at its default frame, on top, with
    // these captions.
    void firstShowingAtTheDefaults()
    {
        QFETCH(int, kind);
        QFETCH(QRect, defaultPlacement);
        start();
        DetailWindow *w = open(Kind(kind));
        QVERIFY(w->isVisible());
        QCOMPARE(w->frameGeometry(), defaultPlacement);
        QVERIFY(onTop(w));
        QVERIFY(child<QCheckBox>(w, "cbStayOnTop")->isChecked());
        QCOMPARE(child<QCheckBox>(w, "cbStayOnTop")->text(), QStringLiteral("Fenster immer im Vordergrund"));
        QCOMPARE(child<QPushButton>(w, "pbClose")->text(), QStringLiteral("Schließen"));
        QCOMPARE(child<QPushButton>(w, "pbHilfe")->text(), QStringLiteral("&Hilfe"));
    }

    void placementAndStayOnTopSurviveARestart_data() { eachWindow_data(); }
    void placementAndStayOnTopSurviveARestart()
    {
        QFETCH(int, kind);
        QFETCH(QString, section);
        start();
        DetailWindow *w = open(Kind(kind));
        // The outer frame is kept rather than the requested client geometry, since every later
        // comparison uses frameGeometry.
        w->setGeometry(101, 83, 555, 333);
        const QRect moved = w->frameGeometry();
        // The box starts checked, so this click turns staying on top off.
        child<QCheckBox>(w, "cbStayOnTop")->click();
        // The style changes at once; the window stays where it was, shown.
        QVERIFY(!onTop(w));
        QVERIFY(w->isVisible());
        QCOMPARE(w->frameGeometry(), moved);
        // Read before close and stop, so the stored value can only have come from the click
        // itself.
        QCOMPARE(Globals::ReadSettingInt(section, QStringLiteral("Position X"), 0), moved.x()); // written by the click
        w->close();
        QVERIFY(!w->isVisible());
        stop();

        // A second start over the same directory keeps the settings file of the first run.
        // Resetting clears ProgramDir as well, hence it is set again.
        Globals::resetProgramState();
        Globals::ProgramDir = dir->path();
        start();
        // Created in the style of the last run, before it is ever shown.
        QCOMPARE(onTop(text.get()), kind != Text);
        QCOMPARE(onTop(picture.get()), kind != Picture);
        w = open(Kind(kind));
        QCOMPARE(w->frameGeometry(), moved);
        QVERIFY(!onTop(w));
        QVERIFY(!child<QCheckBox>(w, "cbStayOnTop")->isChecked());
        // The other windows kept their own choice.
        for (Kind other : {Notes, Text, Picture}) {
            if (other == Kind(kind))
                continue;
            DetailWindow *o = existing(other);
            if (!o || !o->isVisible())
                o = open(other);
            QVERIFY(onTop(o));
            QVERIFY(child<QCheckBox>(o, "cbStayOnTop")->isChecked());
        }
        // And back on.
        child<QCheckBox>(w, "cbStayOnTop")->click();
        QVERIFY(onTop(w));
        QVERIFY(w->isVisible());
    }

    // A settings write that fails during the stay-on-top click must leave everything as it was
    // before the click.
    void stayOnTopClickWithUnwritableSettings()
    {
        start();
        DetailWindow *w = open(Text);
        // A folder where the settings file should be: nothing can be written.
        QVERIFY(QDir().mkdir(Globals::settingsFileName()));
        // The handler runs directly inside guarded, which returns false when the call ended in an
        // error. The check box is first set as the click would have left it before its handler
        // ran.
        child<QCheckBox>(w, "cbStayOnTop")->setChecked(false); // as the click toggles it
        QVERIFY(!controls::guarded([&] { w->cbStayOnTopClick(); }));
        const auto boxes = controls::Modal::takeShown();
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes.first().text.contains(QStringLiteral("Tourbuch.Ini")));
        // Abandoned as a whole.
        QVERIFY(child<QCheckBox>(w, "cbStayOnTop")->isChecked());
        QVERIFY(Globals::TextOnTop);
        QVERIFY(onTop(w));
        // rmdir succeeds only on an empty folder, and freeing the name lets the settings be
        // written again.
        QVERIFY(QDir().rmdir(Globals::settingsFileName()));
    }

    void minimumSizeOnlyWhileActive_data() { eachWindow_data(); }
    void minimumSizeOnlyWhileActive()
    {
        QFETCH(int, kind);
        QFETCH(QSize, minimum);
        start();
        DetailWindow *w = open(Kind(kind));
        // The minimum applies only while the window is active, so activation is awaited first.
        QVERIFY(waitActive(w));
        // The limit holds for the outer size, frame included.
        w->resize(100, 100);
        QCOMPARE(w->frameGeometry().size(), minimum);
        // Activating the main window lifts the limit back to zero.
        QVERIFY(waitActive(main.get()));
        QCOMPARE(w->minimumSize(), QSize(0, 0));
    }

    void bottomPanelKeepsItsButtonsRight_data() { eachWindow_data(); }
    void bottomPanelKeepsItsButtonsRight()
    {
        QFETCH(int, kind);
        start();
        DetailWindow *w = open(Kind(kind));
        const QPoint checkBox = child<QCheckBox>(w, "cbStayOnTop")->pos();
        // At both widths the buttons must follow the right edge while the check box keeps its
        // place.
        for (int width : {700, 460}) {
            w->resize(width, 300);
            QApplication::processEvents();
            QFrame *bottom = child<QFrame>(w, "pnlBottom");
            QCOMPARE(bottom->height(), 46);
            // Positions count from the panel's right edge: Close is 97 wide with 6 to spare, and
            // Help is 80 wide, 6 further left. A 700-wide panel puts Close at x 597 and Help at x
            // 511.
            QCOMPARE(child<QPushButton>(w, "pbClose")->geometry(), QRect(bottom->width() - 97 - 6, 9, 97, 28));
            QCOMPARE(child<QPushButton>(w, "pbHilfe")->geometry(), QRect(bottom->width() - 97 - 6 - 80 - 6, 9, 80, 28));
            QCOMPARE(child<QCheckBox>(w, "cbStayOnTop")->pos(), checkBox);
        }
        // The notes window's check box sits one pixel lower than the viewers' check boxes.
        QCOMPARE(checkBox, Kind(kind) == Notes ? QPoint(12, 15) : QPoint(12, 14));
    }

    void closingOnlyHides_data() { eachWindow_data(); }
    void closingOnlyHides()
    {
        QFETCH(int, kind);
        start();
        DetailWindow *w = open(Kind(kind));
        // QPointer turns null if the window is deleted, so this check tells hiding apart from
        // destroying.
        QPointer<DetailWindow> alive(w);
        w->close(); // the close box
        QVERIFY(alive && !w->isVisible());
        w = open(Kind(kind));
        QVERIFY(w->isVisible());
        child<QPushButton>(w, "pbClose")->click();
        QVERIFY(alive && !w->isVisible());
    }

    void helpOpensTheWindowsTopic_data() { eachWindow_data(); }
    void helpOpensTheWindowsTopic()
    {
        QFETCH(int, kind);
        QFETCH(int, helpContext);
        // Help needs its file in the program directory; TOURBUCH_HELP_FILE gives the path it is
        // copied from.
        QVERIFY(QFile::copy(QStringLiteral(TOURBUCH_HELP_FILE), dir->file(QStringLiteral("Tourbuch.hlp"))));
        start();
        DetailWindow *w = open(Kind(kind));
        child<QPushButton>(w, "pbHilfe")->click();
        // The help viewer is looked up as a child of the detail window after the click.
        auto *viewer = w->findChild<controls::HelpViewer *>();
        QVERIFY(viewer && viewer->isVisible());
        QCOMPARE(viewer->context(), helpContext);
        viewer->close();
        // F1 as well.
        QVERIFY(waitActive(w));
        // The key goes to the focused widget, or to the window itself when nothing has focus; the
        // same viewer object must then show again.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget *>(w),
                        Qt::Key_F1);
        QVERIFY(viewer->isVisible());
        QCOMPARE(viewer->context(), helpContext);
    }

    void everyControlHasAName_data() { eachWindow_data(); }
    void everyControlHasAName()
    {
        QFETCH(int, kind);
        start();
        DetailWindow *w = open(Kind(kind));
        const auto widgets = w->findChildren<QWidget *>();
        for (QWidget *c : widgets) {
            // Only controls a user can reach are checked: visible ones that take focus, and
            // buttons even without focus.
            if (!c->isVisibleTo(w) || (c->focusPolicy() == Qt::NoFocus && !qobject_cast<QAbstractButton *>(c)))
                continue;
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(c);
            // On failure the message gives class, object name, parent class and tooltip, to locate
            // the control.
            QVERIFY2(a && !a->text(QAccessible::Name).isEmpty(),
                     qPrintable(c->metaObject()->className() + QStringLiteral(" ") + c->objectName()
                                + QStringLiteral(" ") + c->parentWidget()->metaObject()->className() + c->toolTip()));
        }
    }

    // Toggling stay-on-top on the notes window must not store, drop or move the note being typed.
    void stayOnTopClickKeepsANotePending()
    {
        start();
        auto *notes = static_cast<TfrmNotes *>(open(Notes));
        QVERIFY(waitActive(notes));
        child<richtext::DbRichText>(notes, "DBWPRichText1")->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Unterwegs"));
        child<QCheckBox>(notes, "cbStayOnTop")->click();
        // Changing the style is no hiding: the note stays where it is, in the editor.
        QCOMPARE(notes->reference(), 7000);
        QCOMPARE(child<richtext::DbRichText>(notes, "DBWPRichText1")->toPlainText(), QStringLiteral("Unterwegs"));
        // Insert: the typed note has still not reached the table.
        QCOMPARE(child<data::Table>(notes, "tblNote")->state(), data::TableState::Insert);
        QVERIFY(waitActive(notes));
        child<richtext::DbRichText>(notes, "DBWPRichText1")->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("!"));
        // Moving to address 2 stores the note with both typings joined.
        QVERIFY(main->tblAdre().findKey({2}));
        QCOMPARE(storedNote(7000), std::optional<QString>(QStringLiteral("Unterwegs!")));
    }
};

// QTEST_MAIN builds the QApplication the windows need and runs every private slot in turn.
QTEST_MAIN(TestDetailFrame)
#include "tst_detailframe.moc"
#include "controls/ErrorBoundary.h"
