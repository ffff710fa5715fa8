// What a screen reader finds in the windows: every control a user can reach
// has a name that says what it is for.

#include "Child.h"
#include "AccessibleWalk.h"
#include "OpenedWindows.h"
#include "ProgramStart.h"
#include "TabWalk.h"
#include "TableRows.h"
#include "TempProgramDir.h"
#include "app/Globals.h"
#include "controls/DbGrid.h"
#include "controls/HelpViewer.h"
#include "controls/Lamp.h"
#include "controls/Modal.h"
#include "controls/SpinEdit.h"
#include "detail/DispBild.h"
#include "detail/DispText.h"
#include "detail/Info.h"
#include "filter/DoFilter.h"
#include "filter/Filter.h"
#include "filter/SetATyp.h"
#include "filter/SetLoka.h"
#include "filter/SetRaum.h"
#include "filter/SetStil.h"
#include "mainwin/ImportReport.h"
#include "mainwin/TourbuchMain.h"
#include "richtext/DbRichText.h"
#include "richtext/RichTextToolBar.h"
#include "richtext/ToolIcons.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QTimer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

using WindowFactory = std::function<std::unique_ptr<QWidget>(QWidget *mainWindow)>;
// Registering the factory type with the meta-type system is what lets QTest::addColumn and QFETCH
// carry it as a data column; the ToolIcon registration serves the icon rows further down the same
// way.
Q_DECLARE_METATYPE(WindowFactory)
Q_DECLARE_METATYPE(richtext::ToolIcon)

class TestAccessibleNames : public QObject {
    Q_OBJECT

    std::unique_ptr<TempProgramDir> dir;

private slots:
    // initTestCase runs once before the first test function, so the modal test mode holds for
    // every row of every test in this class.
    void initTestCase() { controls::Modal::setTestMode(true); }

    // init runs before each row of each test function, so every row starts from a new program
    // directory that only that row changes.
    void init()
    {
        dir = emptyProgramDir();
        // The fixture holds one address named Bahnhof, studio 1 and the copied help file;
        // opened::fill is false when the help file cannot be copied, and QVERIFY then fails the
        // row before any window opens.
        QVERIFY(opened::fill(*dir, {address(0, 100, QStringLiteral("Bahnhof"), 1, QVariant(), 1, 0, 0)}));
        // One address type, "Club" with id 1, so the filter and type windows have a row to show.
        TableRows(QStringLiteral("ATYP"))
            .add(category(QStringLiteral("ATYP"), 1, QStringLiteral("Club"), 1))
            .writeTo(*dir);
    }
    // Dropping the directory object after each row leaves the next init to build a new one.
    void cleanup() { dir.reset(); }

    void everyControlHasAName_data()
    {
        // Each row's factory gets the main window and returns the window to inspect; an empty
        // pointer means the main window itself, or a help viewer the factory opened as the main
        // window's child.
        QTest::addColumn<WindowFactory>("make");
        // Returning nothing makes the test walk TfrmMain directly.
        QTest::newRow("main window") << WindowFactory([](QWidget *) { return std::unique_ptr<QWidget>(); });
        QTest::newRow("filter definition")
            << WindowFactory([](QWidget *) { return std::unique_ptr<QWidget>(std::make_unique<TfrmFilter>()); });
        // The four set dialogs are built with a null argument, standing alone without the filter
        // window.
        QTest::newRow("address types") << WindowFactory(
            [](QWidget *) { return std::unique_ptr<QWidget>(std::make_unique<TfrmSetATyp>(nullptr)); });
        QTest::newRow("regions") << WindowFactory(
            [](QWidget *) { return std::unique_ptr<QWidget>(std::make_unique<TfrmSetRaum>(nullptr)); });
        QTest::newRow("styles") << WindowFactory(
            [](QWidget *) { return std::unique_ptr<QWidget>(std::make_unique<TfrmSetStil>(nullptr)); });
        QTest::newRow("venue types") << WindowFactory(
            [](QWidget *) { return std::unique_ptr<QWidget>(std::make_unique<TfrmSetLoka>(nullptr)); });
        QTest::newRow("filter run") << WindowFactory(
            [](QWidget *) { return std::unique_ptr<QWidget>(std::make_unique<TfrmDoFilter>()); });
        // The help row opens topic 2 of the help file that init copied into the program directory,
        // then returns nothing, so the test finds the viewer among the main window's children.
        QTest::newRow("help") << WindowFactory([](QWidget *main) {
            controls::HelpViewer::showTopic(main, Globals::ProgramDir + QStringLiteral("Tourbuch.hlp"), 2);
            return std::unique_ptr<QWidget>();
        });
        QTest::newRow("about") << WindowFactory(
            [](QWidget *) { return std::unique_ptr<QWidget>(std::make_unique<TfrmInfo>()); });
        QTest::newRow("text window") << WindowFactory(
            [](QWidget *) { return std::unique_ptr<QWidget>(std::make_unique<TfrmDispText>()); });
        // The report gets a path and a callback that yields an empty Outcome; one change is shown,
        // Ort of Kulturfabrik from Köln to Bonn, so the report has a filled row whose controls
        // must be named as well.
        QTest::newRow("import report") << WindowFactory([](QWidget *main) {
            auto report = std::make_unique<TfrmImport>(main, QStringLiteral("/tmp/adressen"),
                                                       [] { return TfrmImport::Outcome{}; });
            transfer::Change change;
            change.subject = QStringLiteral("Adresse");
            change.name = QStringLiteral("Kulturfabrik");
            change.field = QStringLiteral("Ort");
            change.oldValue = QStringLiteral("Köln");
            change.newValue = QStringLiteral("Bonn");
            report->showChanges({change});
            return std::unique_ptr<QWidget>(std::move(report));
        });
        // The picture window needs the main window's table, so the factory casts its argument
        // back; the cast holds because both tests pass a TfrmMain.
        QTest::newRow("picture window") << WindowFactory([](QWidget *main) {
            auto *mainWindow = static_cast<TfrmMain *>(main);
            return std::unique_ptr<QWidget>(std::make_unique<TfrmDispBild>(&mainWindow->Table()));
        });
    }
    void everyControlHasAName()
    {
        QFETCH(WindowFactory, make);
        TfrmMain main;
        main.show();
        // The factory runs after the main window is shown, so a window built from it finds the
        // main window already on screen.
        std::unique_ptr<QWidget> window = make(&main);
        // A null window falls back to the main window; when a help viewer was opened as its child,
        // that viewer is walked instead.
        QWidget *walked = window ? window.get() : &main;
        if (!window) {
            if (auto *viewer = main.findChild<controls::HelpViewer *>())
                walked = viewer;
        }
        // Showing the window and letting pending events run lets the show and layout events finish
        // before accessible::unnamedControls reads the controls.
        walked->show();
        QApplication::processEvents();
        const QStringList unnamed = accessible::unnamedControls(walked);
        // The failure message lists every unnamed control, joined by "; ", so one run shows them
        // all.
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral("; "))));
    }

    // One window font for all: each window has it from its base class.
    void everyWindowHasTheWindowFont_data() { everyControlHasAName_data(); }
    // The same rows as the naming test; the window is not shown here, since its font can be read
    // without it.
    void everyWindowHasTheWindowFont()
    {
        QFETCH(WindowFactory, make);
        TfrmMain main;
        std::unique_ptr<QWidget> window = make(&main);
        QWidget *looked = window ? window.get() : &main;
        if (!window) {
            if (auto *viewer = main.findChild<controls::HelpViewer *>())
                looked = viewer;
        }
        // The family and the size both come from the window's font as built.
        QCOMPARE(looked->font().family(), QStringLiteral("Arial"));
        // QFont::pixelSize returns -1 for a font sized in points, so this check also requires the
        // size to be set in pixels.
        QCOMPARE(looked->font().pixelSize(), 13);
    }

    // The windows opened from the main window, with what they show then.
    void openedWindowsHaveNames_data()
    {
        // One row per entry of opened::windows, six rows named after the windows.
        QTest::addColumn<QString>("which");
        for (const QString &which : opened::windows())
            QTest::newRow(qPrintable(which)) << which;
    }
    void openedWindowsHaveNames()
    {
        QFETCH(QString, which);
        // Program shows and activates the main window with its text and picture windows; its
        // destructor removes the notes window when the row ends.
        opened::Program program;
        // If open never calls the callback, unnamed stays empty and would pass on its own; the
        // looked flag makes that case fail.
        bool looked = false;
        QStringList unnamed;
        // The names are gathered inside the callback because a modal window is closed as soon as
        // it returns.
        program.open(which, [&](QWidget *window) {
            looked = true;
            unnamed = accessible::unnamedControls(window);
        });
        QVERIFY(looked);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral("; "))));
    }

    // What a screen reader announces for each window: a window (or dialog)
    // with its caption.
    void openedWindowsAreWindows_data() { openedWindowsHaveNames_data(); }
    // Role, accessible name and caption are copied out while the window is open, since a modal one
    // closes right after the callback.
    void openedWindowsAreWindows()
    {
        QFETCH(QString, which);
        opened::Program program;
        QAccessible::Role role = QAccessible::NoRole;
        QString name;
        QString caption;
        program.open(which, [&](QWidget *window) {
            // A failed QVERIFY inside the callback leaves only the callback; role then stays
            // NoRole and the role check below fails as well.
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(window);
            QVERIFY(node);
            role = node->role();
            name = node->text(QAccessible::Name);
            caption = window->windowTitle();
        });
        // The message gives the role as its enum number.
        QVERIFY2(role == QAccessible::Window || role == QAccessible::Dialog, qPrintable(QString::number(role)));
        QVERIFY(!caption.isEmpty());
        // The name a screen reader announces must be exactly the caption, and the caption must not
        // be empty.
        QCOMPARE(name, caption);
    }

    // Every toolbar control in the document windows: a German name and a
    // tooltip that says it, with the key where there is one.
    void toolbarControlsHaveGermanTips_data()
    {
        // Only these three windows carry a rich-text toolbar.
        QTest::addColumn<QString>("which");
        for (const char *which : {"preview", "notes window", "text window"})
            QTest::newRow(which) << QString::fromLatin1(which);
    }
    void toolbarControlsHaveGermanTips()
    {
        QFETCH(QString, which);
        opened::Program program;
        QStringList wrong;
        program.open(which, [&](QWidget *window) {
            auto *bar = window->findChild<richtext::RichTextToolBar *>();
            QVERIFY(bar);
            // Each control in the toolbar's focus chain needs a name and a tooltip that begins
            // with it: a name "Fett" with the tip "Fett (Strg+B)" passes, an empty tip fails.
            for (QWidget *control : bar->focusChain()) {
                // Qt reads a list's value as its name; the name we give it
                // is in the property and, with the tooltip, its description.
                const QString name = qobject_cast<QComboBox *>(control) ? control->accessibleName()
                                                                        : accessible::nameOf(control);
                if (name.isEmpty() || control->toolTip().isEmpty() || !control->toolTip().startsWith(name))
                    wrong << tabwalk::label(control) + QStringLiteral(": ") + name + QStringLiteral(" / ")
                                 + control->toolTip();
            }
            // For each icon, the tip up to the first " (" must be its German name; "Fett (Strg+B)"
            // gives "Fett", and a tip without " (" is compared whole.
            for (richtext::ToolIcon icon : bar->icons()) {
                const QString tip = bar->button(icon)->toolTip();
                if (tip.section(QStringLiteral(" ("), 0, 0) != richtext::toolIconName(icon))
                    wrong << QStringLiteral("not the German name: ") + tip;
                // An icon that has a key must show "(Strg+" in its tip, so the key appears in the
                // German form.
                if (!richtext::toolIconKey(icon).isEmpty() && !tip.contains(QStringLiteral("(Strg+")))
                    wrong << QStringLiteral("no key in ") + tip;
            }
        });
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    }

    // The picture window: its caption line is text a screen reader reads,
    // and the picture has it as its description.
    void pictureCaptionIsRead()
    {
        // The caption is written into the studio row before the program starts; it holds an umlaut
        // and an ampersand, and both comparisons need the text unchanged.
        dir->exec(QStringLiteral("STUD"),
                  {QStringLiteral("UPDATE STUD SET STUD_TEXT1 = 'Jürgen Huber & die Zwerge live'")});
        // The program is built after the update so its picture window reads the changed row.
        opened::Program program;
        QString captionName;
        QString pictureDescription;
        program.open(QStringLiteral("picture window"), [&](QWidget *window) {
            captionName = accessible::nameOf(child<QWidget>(window, "DBText1"));
            // The picture's description is read from its accessible interface, the same place a
            // screen reader reads it.
            QAccessibleInterface *picture = QAccessible::queryAccessibleInterface(child<QWidget>(window, "DBImage1"));
            pictureDescription = picture->text(QAccessible::Description);
        });
        QCOMPARE(captionName, QStringLiteral("Jürgen Huber & die Zwerge live"));
        // Comparing with captionName ties the picture's description to the caption line, which is
        // itself checked against the stored text.
        QCOMPARE(pictureDescription, captionName);
    }

    // Every window the main window's menus and buttons open, also those
    // added later: a window role, a caption, every control named and
    // reached by Tab.
    void everyWindowFromTheMainWindow()
    {
        // The openers are every menu action outside separators and every visible button of the
        // main window, minus the two excluded by object name.
        opened::Program program;
        TfrmMain &main = program.main;
        QList<QObject *> openers;
        // A std::function lets the lambda call itself for submenus at any depth; a plain auto
        // lambda could not name itself.
        const std::function<void(QMenu *)> items = [&](QMenu *menu) {
            for (QAction *action : menu->actions()) {
                if (action->menu())
                    items(action->menu());
                else if (!action->isSeparator() && action->objectName() != QLatin1String("mnpBeenden"))
                    openers << action;
            }
        };
        for (QAction *top : main.menuBar()->actions())
            if (top->menu())
                items(top->menu());
        // findChildren searches all descendants, so buttons in nested panels count too; hidden
        // ones are left out.
        for (QAbstractButton *button : main.findChildren<QAbstractButton *>())
            if (button->objectName() != QLatin1String("pbEnde") && button->isVisible())
                openers << button;

        QStringList problems;
        // The captions of all checked windows, used by the final checks.
        QSet<QString> looked;
        // check records problems instead of failing, so one run reports the faults of every window
        // together, each headed by the opener's object name.
        const auto check = [&](QWidget *window, const QString &via) {
            const QString caption = window->windowTitle();
            looked.insert(caption);
            if (caption.isEmpty())
                problems << via + QStringLiteral(": window without caption");
            if (!tabwalk::hasWindowRole(window))
                problems << via + QStringLiteral(": no window role for ") + caption;
            for (const QString &unnamed : accessible::unnamedControls(window))
                problems << via + QStringLiteral(": unnamed ") + unnamed;
            // Only the forward Tab walk is made here.
            const tabwalk::Result walked = tabwalk::walk(window, false);
            if (!walked.trappedIn.isEmpty())
                problems << via + QStringLiteral(": focus stays in ") + walked.trappedIn;
            for (const QString &unreached : walked.unreached)
                problems << via + QStringLiteral(": not reached by Tab ") + unreached;
        };
        // A modal window blocks trigger or click inside its own event loop; the 20 ms timer still
        // fires there, checks the dialog and closes it, which ends that loop and lets the call
        // return.
        for (QObject *opener : std::as_const(openers)) {
            const QString via = opener->objectName();
            // The visible top-level windows before the opener runs, so that afterwards only the
            // new ones count as windows it opened without a modal loop.
            QWidgetList before;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    before << w;
            QTimer poll;
            poll.setInterval(20);
            // The short wait gives the modal dialog time to take its focus before check walks it.
            connect(&poll, &QTimer::timeout, this, [&] {
                if (QWidget *modal = QApplication::activeModalWidget()) {
                    QTest::qWait(20);
                    check(modal, via);
                    modal->close();
                }
            });
            poll.start();
            if (auto *action = qobject_cast<QAction *>(opener))
                action->trigger();
            else
                static_cast<QAbstractButton *>(opener)->click();
            // The timer is stopped before events are processed, so no later tick treats a window
            // as modal.
            poll.stop();
            QApplication::processEvents();
            // Popup menus and tooltip labels are top-level widgets too, but not windows the user
            // opens, so they are skipped.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible() && !before.contains(w) && !w->inherits("QMenu") && !w->inherits("QTipLabel")) {
                    // The window is made active first so that its focus lies inside it when check
                    // walks the Tab chain.
                    opened::activate(w);
                    check(w, via);
                    w->close();
                }
        }
        // All problems fail together with one per line; the caption check after it makes sure
        // openers actually produced these windows.
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        // At least the windows this round started with were looked at.
        for (const char *caption : {"Daten ausgeben", "Info", "Notizen"})
            QVERIFY2(looked.contains(QString::fromUtf8(caption)), caption);
    }

    // The names say what a control is for, not only its caption.
    void namesSayWhatFor()
    {
        TfrmMain main;
        main.show();
        // Each name is compared with its exact German text, which says what the control does
        // rather than repeating a caption.
        QCOMPARE(accessible::nameOf(child<QToolButton>(main, "pbFilterOn")), QStringLiteral("Filter ein"));
        QCOMPARE(accessible::nameOf(child<QToolButton>(main, "pbFilterOff")), QStringLiteral("Filter aus"));
        QCOMPARE(accessible::nameOf(child<QToolButton>(main, "pbFilterDef")), QStringLiteral("Filter ändern"));
        QCOMPARE(accessible::nameOf(child<QLineEdit>(main, "editGotoKey")), QStringLiteral("Gehe zu"));
        QCOMPARE(accessible::nameOf(child<controls::DbGrid>(main, "gridAdre")), QStringLiteral("Adressen"));
        QCOMPARE(accessible::nameOf(child<richtext::DbRichText>(main, "DBWPRichTextMain")),
                 QStringLiteral("Beschreibung der Adresse"));

        // The filter window is built without being shown; the names are properties of its
        // controls.
        TfrmFilter filter;
        QCOMPARE(accessible::nameOf(child<QToolButton>(filter, "pbSetATyp")), QStringLiteral("Adresstypen auswählen"));
        QCOMPARE(accessible::nameOf(child<QToolButton>(filter, "pbSetLoka")), QStringLiteral("Lokaltypen auswählen"));
        QCOMPARE(accessible::nameOf(child<QCheckBox>(filter, "cbATypAlle")), QStringLiteral("alle Adresstypen"));
        QCOMPARE(accessible::nameOf(child<QCheckBox>(filter, "cbRaumAlle")), QStringLiteral("alle Großräume"));
        QCOMPARE(accessible::nameOf(child<QCheckBox>(filter, "cbStilAlle")), QStringLiteral("alle Stilrichtungen"));
        QCOMPARE(accessible::nameOf(child<QCheckBox>(filter, "cbLokaAlle")), QStringLiteral("alle Lokaltypen"));
        QCOMPARE(accessible::nameOf(child<QCheckBox>(filter, "cbPLZAlle")), QStringLiteral("alle Postleitzahlen"));
        QCOMPARE(accessible::nameOf(child<controls::SpinEdit>(filter, "editPLZVon")), QStringLiteral("PLZ von"));
        QCOMPARE(accessible::nameOf(child<controls::SpinEdit>(filter, "editPLZBis")), QStringLiteral("PLZ bis"));

        // The arrow buttons of the set dialog have no fixed text here: each button's accessible
        // name must equal its tooltip.
        TfrmSetStil styles(nullptr);
        QCOMPARE(accessible::nameOf(child<controls::DbGrid>(styles, "gridAll")), QStringLiteral("Nicht anzeigen"));
        QCOMPARE(accessible::nameOf(child<controls::DbGrid>(styles, "gridSel")), QStringLiteral("Anzeigen"));
        QCOMPARE(accessible::nameOf(child<QPushButton>(styles, "pbSelOne")),
                 child<QPushButton>(styles, "pbSelOne")->toolTip());
        QCOMPARE(accessible::nameOf(child<QPushButton>(styles, "pbUnselAll")),
                 child<QPushButton>(styles, "pbUnselAll")->toolTip());
    }

    // The icons of the rich-text toolbars keep their English hints; a screen
    // reader says in German what they do.
    void toolbarIconsSayWhatFor_data()
    {
        using richtext::ToolIcon;
        // The ToolIcon column relies on the meta-type registered at the top of the file.
        QTest::addColumn<ToolIcon>("icon");
        QTest::addColumn<QString>("name");
        QTest::newRow("Bold") << ToolIcon::Bold << QStringLiteral("Fett");
        QTest::newRow("Justified") << ToolIcon::Justified << QStringLiteral("Blocksatz");
        QTest::newRow("SelAll") << ToolIcon::SelAll << QStringLiteral("Alles markieren");
        QTest::newRow("Save") << ToolIcon::Save << QStringLiteral("Speichern");
        QTest::newRow("Print") << ToolIcon::Print << QStringLiteral("Drucken");
        QTest::newRow("PrintSetup") << ToolIcon::PrintSetup << QStringLiteral("Druckereinrichtung");
    }
    void toolbarIconsSayWhatFor()
    {
        QFETCH(richtext::ToolIcon, icon);
        QFETCH(QString, name);
        // A bar on its own, given all icons, so button returns a button for each of them.
        richtext::RichTextToolBar bar;
        bar.setIcons(richtext::allToolIcons());
        QCOMPARE(accessible::nameOf(bar.button(icon)), name);
        // The tooltip says it in German too, with the key that does the same.
        QCOMPARE(bar.button(icon)->toolTip(), richtext::toolIconToolTip(icon));
        // The German tooltip must begin with the accessible name.
        QVERIFY(bar.button(icon)->toolTip().startsWith(name));
        // Every icon has a name of its own.
        QSet<QString> names;
        // A QSet collapses equal names, so a size equal to the icon count means no two icons share
        // a name.
        for (richtext::ToolIcon each : richtext::allToolIcons())
            names.insert(accessible::nameOf(bar.button(each)));
        QCOMPARE(names.size(), richtext::allToolIcons().size());
    }

    // The lamp that is lit says whether the filter is on.
    void lampsSayTheFilterState()
    {
        TfrmMain main;
        main.show();
        // The lit lamp is whichever of the two is visible: imgFilterOn if shown, otherwise
        // imgFilterOff.
        const auto litLamp = [&main]() -> controls::Lamp * {
            return child<controls::Lamp>(main, "imgFilterOn")->isVisible()
                       ? child<controls::Lamp>(main, "imgFilterOn")
                       : child<controls::Lamp>(main, "imgFilterOff");
        };
        // At start the filter is off, so the lit lamp must say so and not be reported invisible.
        QCOMPARE(accessible::nameOf(litLamp()), QStringLiteral("Filter ist aus"));
        QVERIFY(!QAccessible::queryAccessibleInterface(litLamp())->state().invisible);
        // Clicking the filter button must switch the lit lamp and its name.
        child<QToolButton>(main, "pbFilterOn")->click();
        QCOMPARE(accessible::nameOf(litLamp()), QStringLiteral("Filter ist ein"));
        // The unlit off lamp must then report itself invisible, so a screen reader does not read
        // both lamps.
        QVERIFY(QAccessible::queryAccessibleInterface(child<controls::Lamp>(main, "imgFilterOff"))->state().invisible);
    }
};

// QTEST_MAIN creates the QApplication and runs the private slots in declaration order; the moc
// include supplies the meta-object for the class declared in this source file.
QTEST_MAIN(TestAccessibleNames)
#include "tst_accessiblenames.moc"
