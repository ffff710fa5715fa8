// What a screen reader finds in the windows: every control a user can reach
// has a name that says what it is for.

#include "Child.h"
#include "AccessibleWalk.h"
#include "OpenedWindows.h"
#include "ProgramStart.h"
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
#include "mainwin/TourbuchMain.h"
#include "richtext/DbRichText.h"
#include "richtext/RichTextToolBar.h"
#include "richtext/ToolIcons.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

using WindowFactory = std::function<std::unique_ptr<QWidget>(QWidget *mainWindow)>;
Q_DECLARE_METATYPE(WindowFactory)
Q_DECLARE_METATYPE(richtext::ToolIcon)

class TestAccessibleNames : public QObject {
    Q_OBJECT

    std::unique_ptr<TempProgramDir> dir;

private slots:
    void initTestCase() { controls::Modal::setTestMode(true); }

    void init()
    {
        dir = emptyProgramDir();
        QVERIFY(opened::fill(*dir, QStringLiteral("(0, 100, 'Bahnhof', 1, 1, 0, 0)")));
        dir->exec(QStringLiteral("ATYP"), {QStringLiteral("INSERT INTO ATYP VALUES (1, 'Club', 1)")});
    }
    void cleanup() { dir.reset(); }

    void everyControlHasAName_data()
    {
        QTest::addColumn<WindowFactory>("make");
        QTest::newRow("main window") << WindowFactory([](QWidget *) { return std::unique_ptr<QWidget>(); });
        QTest::newRow("filter definition")
            << WindowFactory([](QWidget *) { return std::unique_ptr<QWidget>(std::make_unique<TfrmFilter>()); });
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
        QTest::newRow("help") << WindowFactory([](QWidget *main) {
            controls::HelpViewer::showTopic(main, Globals::ProgramDir + QStringLiteral("Tourbuch.hlp"), 2);
            return std::unique_ptr<QWidget>();
        });
        QTest::newRow("about") << WindowFactory(
            [](QWidget *) { return std::unique_ptr<QWidget>(std::make_unique<TfrmInfo>()); });
        QTest::newRow("text window") << WindowFactory(
            [](QWidget *) { return std::unique_ptr<QWidget>(std::make_unique<TfrmDispText>()); });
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
        std::unique_ptr<QWidget> window = make(&main);
        QWidget *walked = window ? window.get() : &main;
        if (!window) {
            if (auto *viewer = main.findChild<controls::HelpViewer *>())
                walked = viewer;
        }
        walked->show();
        QApplication::processEvents();
        const QStringList unnamed = accessible::unnamedControls(walked);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral("; "))));
    }

    // One window font for all: each window has it from its base class.
    void everyWindowHasTheWindowFont_data() { everyControlHasAName_data(); }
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
        QCOMPARE(looked->font().family(), QStringLiteral("Arial"));
        QCOMPARE(looked->font().pixelSize(), 13);
    }

    // The windows opened from the main window, with what they show then.
    void openedWindowsHaveNames_data()
    {
        QTest::addColumn<QString>("which");
        for (const QString &which : opened::windows())
            QTest::newRow(qPrintable(which)) << which;
    }
    void openedWindowsHaveNames()
    {
        QFETCH(QString, which);
        opened::Program program;
        bool looked = false;
        QStringList unnamed;
        program.open(which, [&](QWidget *window) {
            looked = true;
            unnamed = accessible::unnamedControls(window);
        });
        QVERIFY(looked);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral("; "))));
    }

    // The names say what a control is for, not only its caption.
    void namesSayWhatFor()
    {
        TfrmMain main;
        main.show();
        QCOMPARE(accessible::nameOf(child<QToolButton>(main, "pbFilterOn")), QStringLiteral("Filter ein"));
        QCOMPARE(accessible::nameOf(child<QToolButton>(main, "pbFilterOff")), QStringLiteral("Filter aus"));
        QCOMPARE(accessible::nameOf(child<QToolButton>(main, "pbFilterDef")), QStringLiteral("Filter ändern"));
        QCOMPARE(accessible::nameOf(child<QLineEdit>(main, "editGotoKey")), QStringLiteral("Gehe zu"));
        QCOMPARE(accessible::nameOf(child<controls::DbGrid>(main, "gridAdre")), QStringLiteral("Adressen"));
        QCOMPARE(accessible::nameOf(child<richtext::DbRichText>(main, "DBWPRichTextMain")),
                 QStringLiteral("Beschreibung der Adresse"));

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
        richtext::RichTextToolBar bar;
        bar.setIcons(richtext::allToolIcons());
        QCOMPARE(accessible::nameOf(bar.button(icon)), name);
        QCOMPARE(bar.button(icon)->toolTip(), richtext::toolIconHint(icon));
        // Every icon has a name of its own.
        QSet<QString> names;
        for (richtext::ToolIcon each : richtext::allToolIcons())
            names.insert(accessible::nameOf(bar.button(each)));
        QCOMPARE(names.size(), richtext::allToolIcons().size());
    }

    // The lamp that is lit says whether the filter is on.
    void lampsSayTheFilterState()
    {
        TfrmMain main;
        main.show();
        const auto litLamp = [&main]() -> controls::Lamp * {
            return child<controls::Lamp>(main, "imgFilterOn")->isVisible()
                       ? child<controls::Lamp>(main, "imgFilterOn")
                       : child<controls::Lamp>(main, "imgFilterOff");
        };
        QCOMPARE(accessible::nameOf(litLamp()), QStringLiteral("Filter ist aus"));
        QVERIFY(!QAccessible::queryAccessibleInterface(litLamp())->state().invisible);
        child<QToolButton>(main, "pbFilterOn")->click();
        QCOMPARE(accessible::nameOf(litLamp()), QStringLiteral("Filter ist ein"));
        QVERIFY(QAccessible::queryAccessibleInterface(child<controls::Lamp>(main, "imgFilterOff"))->state().invisible);
    }
};

QTEST_MAIN(TestAccessibleNames)
#include "tst_accessiblenames.moc"
