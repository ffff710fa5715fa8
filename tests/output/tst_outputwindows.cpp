// The output dialog, the preview and the margins dialog, alone and run from
// the main window over real table files, with real widgets offscreen.

#include "Child.h"
#include "TableRows.h"
#include "TempProgramDir.h"
#include "WhenModal.h"
#include "app/Globals.h"
#include "controls/HelpViewer.h"
#include "controls/Modal.h"
#include "controls/SpinEdit.h"
#include "data/DataSource.h"
#include "data/Table.h"
#include "mainwin/TourbuchMain.h"
#include "output/Drucken.h"
#include "output/PrePrint.h"
#include "output/Raender.h"
#include "richtext/DbRichText.h"
#include "richtext/PageLayout.h"
#include "richtext/Printing.h"
#include "richtext/RichTextEditor.h"
#include "richtext/RichTextToolBar.h"
#include "richtext/RtfReader.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTextBrowser>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>
#include <utility>

namespace {

// currentRowId() of 0 is taken as "no current row" and reported as -1. Otherwise the ADRE_ID of
// the current row is returned.
int currentId(TfrmMain &w)
{
    return w.tblAdre().currentRowId() == 0 ? -1 : w.tblAdre().fieldByName(QStringLiteral("ADRE_ID")).asInteger();
}

// One entry per text block, so an empty document yields a single empty string, as fullTextOutput
// expects.
QStringList paragraphs(const QTextDocument &document)
{
    QStringList out;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        out << b.text();
    return out;
}

QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The widget that has the keyboard focus in the window, once it is active.
QWidget *focusedIn(QWidget *window)
{
    // Waiting for activation makes QApplication::focusWidget meaningful. A focus widget from
    // another window is ignored in favour of this window's own, which may be null.
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        qWarning("window not active");
    QWidget *focused = QApplication::focusWidget();
    return focused && focused->window() == window->window() ? focused : window->focusWidget();
}

// The next widget the Tab key reaches (a spin box's own line edit is part of it).
QWidget *nextTabStop(QWidget *from)
{
    // Skips widgets without Tab focus and the direct children of from, such as a spin box's own
    // line edit. If the chain comes back round to from, from itself is returned.
    QWidget *next = from->nextInFocusChain();
    while (next != from && (!(next->focusPolicy() & Qt::TabFocus) || next->parentWidget() == from))
        next = next->nextInFocusChain();
    return next;
}

} // namespace

class TestOutputWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<TempProgramDir> dir;

    // What the preview held when it came up; empty when none came.
    struct Seen {
        bool shown = false;
        QStringList lines;
        richtext::PageLayout page;
        QPageLayout::Orientation orientation = QPageLayout::Portrait;
        QString title;
    };

    // Chooses a mode in the output dialog and records the preview.
    Seen runOutput(int mode, const std::function<void()> &start)
    {
        auto seen = std::make_shared<Seen>();
        whenModal<TfrmPrint>([mode, seen](TfrmPrint *dialog) {
            // rb1 must be preselected each time the dialog opens.
            QVERIFY(child<QRadioButton>(dialog, "rb1")->isChecked());
            QList<QRadioButton *> buttons{child<QRadioButton>(dialog, "rb1"), child<QRadioButton>(dialog, "rb2"),
                                          child<QRadioButton>(dialog, "rb3"), child<QRadioButton>(dialog, "rb4")};
            if (mode > 0)
                buttons[mode - 1]->click();
            if (mode > 0)
                whenModal<TfrmPrePrint>([seen](TfrmPrePrint *preview) {
                    seen->shown = true;
                    seen->lines = paragraphs(*child<richtext::RichTextEditor>(preview, "WPRichText1")->document());
                    seen->page = richtext::pageLayoutOf(
                        *child<richtext::RichTextEditor>(preview, "WPRichText1")->document());
                    seen->orientation = richtext::programPrinter().pageLayout().orientation();
                    seen->title = preview->windowTitle();
                    // The preview must open with the cursor at the start and no selection.
                    QCOMPARE(child<richtext::RichTextEditor>(preview, "WPRichText1")->textCursor().position(), 0);
                    QVERIFY(!child<richtext::RichTextEditor>(preview, "WPRichText1")->textCursor().hasSelection());
                    child<QPushButton>(preview, "pbClose")->click();
                });
            if (mode > 0)
                child<QPushButton>(dialog, "pbDrucken")->click();
            else
                child<QPushButton>(dialog, "pbClose")->click();
        });
        start();
        return *seen;
    }

    std::unique_ptr<TfrmMain> makeWindow()
    {
        // The main window is shown and its pending events processed before a test drives it.
        auto w = std::make_unique<TfrmMain>();
        w->show();
        QApplication::processEvents();
        return w;
    }

private slots:
    void initTestCase() { controls::Modal::setTestMode(true); }

    void init()
    {
        // Each test starts from reset program state and a temporary program folder with all
        // tables. The help file is copied there so the Hilfe buttons find their topics.
        Globals::resetProgramState();
        dir = std::make_unique<TempProgramDir>();
        dir->createAllTables();
        Globals::ProgramDir = dir->path();
        QVERIFY(QFile::copy(QStringLiteral(TOURBUCH_HELP_FILE), dir->file(QStringLiteral("Tourbuch.hlp"))));
        // In name order; in the filter: 1, 2, 4.
        const QVariant null;
        // Rows 1, 2 and 4 have ADRE_SEL = 1 and form the filter. Row 0 carries an RTF memo of two
        // paragraphs, "Kulturzentrum" and "Konzerte".
        TableRows(QStringLiteral("ADRE"), {"ADRE_ID", "ADRE_REF", "ADRE_NAME", "ADRE_ZUS1", "ADRE_STR", "ADRE_LAND",
                                           "ADRE_PLZ", "ADRE_ORT", "ADRE_TEL1", "ADRE_FAX", "ADRE_SEL", "ADRE_MEMO"})
            .values({0, 10, "Alte Mälzerei", null, "Galgenbergstraße 20", "D", "93053", "Regensburg", "0941 1", null, 0,
                     "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\qc\\f0\\fs28\\b Kulturzentrum\\b0\\par\\pard "
                     "Konzerte\\par}"})
            .values({1, 11, "Bahnhof", "Halle 2", "Gleis 1", "A", "1010", "Wien", "01 2", "01 3", 1, null})
            .values({2, 12, "Club; Ost", null, null, null, null, null, null, null, 1, null})
            .values({3, 13, "Ölmühle", null, null, null, null, null, null, null, 0, null})
            .values({4, 14, "Zelt", null, null, null, null, null, null, null, 1, null})
            .writeTo(*dir);
        // Messages and print counts left from the set-up are discarded so each test counts only
        // its own.
        controls::Modal::takeShown();
        controls::Modal::takePrintCount();
    }
    void cleanup()
    {
        // One override cursor is popped, and the temporary folder is deleted.
        QApplication::restoreOverrideCursor();
        dir.reset();
    }

    // --- the output dialog

    void outputDialogReadsTheChosenMode_data()
    {
        // A button of 0 means nothing is clicked. The expected mode is still 1, because rb1 is
        // checked on opening.
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("mode");
        QTest::newRow("rb1 as it opens") << 0 << 1;
        QTest::newRow("rb2") << 2 << 2;
        QTest::newRow("rb3") << 3 << 3;
        QTest::newRow("rb4") << 4 << 4;
    }
    void outputDialogReadsTheChosenMode()
    {
        QFETCH(int, button);
        QFETCH(int, mode);
        TfrmPrint dialog;
        QCOMPARE(dialog.PrintMode, 0);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Daten ausgeben"));
        const QList<QRadioButton *> buttons{child<QRadioButton>(dialog, "rb1"), child<QRadioButton>(dialog, "rb2"),
                                            child<QRadioButton>(dialog, "rb3"), child<QRadioButton>(dialog, "rb4")};
        // Each radio button's Tag property is its mode number, 1 to 4.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(buttons[i]->property("Tag").toInt(), i + 1);
        if (button > 0)
            buttons[button - 1]->click();
        // Registered before exec, so the handler runs once the dialog is shown modally. Space
        // presses Ausgabe.
        whenModal<TfrmPrint>([](TfrmPrint *d) { QTest::keyClick(child<QPushButton>(d, "pbDrucken"), Qt::Key_Space); });
        QCOMPARE(dialog.exec(), 1);
        QCOMPARE(dialog.PrintMode, mode);
    }

    void outputDialogWithoutChoice_data()
    {
        // 0 uses the Schließen button, 1 the close box, 2 Escape on the focused control. In every
        // case PrintMode stays 0, even though rb3 was chosen.
        QTest::addColumn<int>("how");
        QTest::newRow("Schließen") << 0;
        QTest::newRow("close box") << 1;
        QTest::newRow("Escape") << 2;
    }
    void outputDialogWithoutChoice()
    {
        QFETCH(int, how);
        TfrmPrint dialog;
        child<QRadioButton>(dialog, "rb3")->click();
        whenModal<TfrmPrint>([how](TfrmPrint *d) {
            if (how == 0)
                child<QPushButton>(d, "pbClose")->click();
            else if (how == 1)
                d->close();
            else
                QTest::keyClick(focusedIn(d), Qt::Key_Escape);
        });
        dialog.exec();
        QCOMPARE(dialog.PrintMode, 0);
    }

    void outputDialogLayout()
    {
        TfrmPrint dialog;
        QCOMPARE(dialog.size(), QSize(429, 152));
        QCOMPARE(child<QRadioButton>(dialog, "rb4")->geometry(), QRect(57, 72, 328, 17));
        QCOMPARE(child<QPushButton>(dialog, "pbDrucken")->geometry(), QRect(74, 113, 97, 28));
        // Enter after choosing an output runs it.
        QVERIFY(child<QPushButton>(dialog, "pbDrucken")->isDefault()
                && !child<QPushButton>(dialog, "pbClose")->isDefault()
                && !child<QPushButton>(dialog, "pbHilfe")->isDefault());
        // Tab order.
        const QList<QWidget *> order{child<QRadioButton>(dialog, "rb1"),      child<QRadioButton>(dialog, "rb2"),
                                     child<QRadioButton>(dialog, "rb3"),      child<QRadioButton>(dialog, "rb4"),
                                     child<QPushButton>(dialog, "pbDrucken"), child<QPushButton>(dialog, "pbHilfe"),
                                     child<QPushButton>(dialog, "pbClose")};
        for (int i = 0; i + 1 < order.size(); ++i)
            QCOMPARE(nextTabStop(order[i]), order[i + 1]);
        dialog.show();
        // The first show uses a fixed place. A later dialog opens where the previous one was moved
        // to, so the position carries over between instances.
        QCOMPARE(dialog.frameGeometry().topLeft(), QPoint(172, 147));
        dialog.move(200, 190);
        dialog.hide();
        TfrmPrint again;
        again.show();
        QCOMPARE(again.frameGeometry().topLeft(), QPoint(200, 190));
        child<QPushButton>(again, "pbHilfe")->click();
        auto *viewer = again.findChild<controls::HelpViewer *>();
        QVERIFY(viewer);
        // Hilfe opens context 5, the "Drucken" topic, which mentions the CSV mail-merge file.
        QCOMPARE(viewer->context(), 5);
        QCOMPARE(viewer->topicTitle(), QStringLiteral("Drucken"));
        QVERIFY(viewer->browser()->toPlainText().contains(QStringLiteral("Serienbrief-Datei (*.CSV)")));
    }

    // --- the generator, from the main window

    void addressOutput_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QStringList>("lines");
        // An empty Zusatz gives no line, country, postcode and town join as "D-93053 Regensburg",
        // and a row with only a name gives one line.
        QTest::newRow("without Zusatz") << 0
                                        << QStringList{"Alte Mälzerei", "Galgenbergstraße 20", "D-93053 Regensburg"};
        QTest::newRow("four lines") << 1 << QStringList{"Bahnhof", "Halle 2", "Gleis 1", "A-1010 Wien"};
        QTest::newRow("name only") << 3 << QStringList{"Ölmühle"};
    }
    void addressOutput()
    {
        QFETCH(int, id);
        QFETCH(QStringList, lines);
        auto w = makeWindow();
        QVERIFY(w->tblAdre().findKey({id}));
        const Seen seen = runOutput(1, [&] { w->pbDruckenClick(); });
        QVERIFY(seen.shown);
        QCOMPARE(seen.lines, lines);
        QCOMPARE(seen.title, QStringLiteral("Druckvorschau"));
        QCOMPARE(seen.page.pageWidth, 11880);
        QCOMPARE(seen.page.pageHeight, 17100);
        QCOMPARE(seen.page.marginLeft, 285);
        QCOMPARE(seen.orientation, QPageLayout::Portrait);
        // A single-address output leaves the filter as it was (off).
        QVERIFY(!child<QToolButton>(w, "pbFilterOn")->isChecked()); // one address: the filter stays as it was
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void fullTextOutput()
    {
        auto w = makeWindow();
        QVERIFY(w->tblAdre().findKey({0}));
        QApplication::processEvents();
        const Seen seen = runOutput(2, [&] { w->pbDruckenClick(); });
        QCOMPARE(seen.lines, (QStringList{"Kulturzentrum", "Konzerte"}));
        QCOMPARE(seen.page.pageHeight, 17100);

        // An address without description: an empty document.
        QVERIFY(w->tblAdre().findKey({2}));
        QApplication::processEvents();
        const Seen empty = runOutput(2, [&] { w->pbDruckenClick(); });
        QVERIFY(empty.shown);
        QCOMPARE(empty.lines, QStringList{QString()});
    }

    void listOutputs_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("filterOn");
        QTest::addColumn<int>("startId");
        QTest::addColumn<int>("endId");
        // startId is the current record before the output, endId the one expected after. Address 3
        // lies outside the filter, so the list ends on 1, the first filtered name. Address 0 in
        // the mail-merge row likewise ends on 1.
        QTest::newRow("list, filter off, address in filter") << 3 << false << 2 << 2;
        QTest::newRow("list, filter off, address outside") << 3 << false << 3 << 1;
        QTest::newRow("mail-merge, filter on") << 4 << true << 4 << 4;
        QTest::newRow("mail-merge, filter off") << 4 << false << 0 << 1;
    }
    void listOutputs()
    {
        QFETCH(int, mode);
        QFETCH(bool, filterOn);
        QFETCH(int, startId);
        QFETCH(int, endId);
        auto w = makeWindow();
        if (filterOn)
            child<QToolButton>(w, "pbFilterOn")->click();
        // With the filter on, the key is looked up with two values, 1 and the id.
        QVERIFY(w->tblAdre().findKey(filterOn ? QVariantList{1, startId} : QVariantList{startId}));
        QApplication::processEvents();
        int dataChanges = 0;
        connect(child<data::DataSource>(w, "dsAdre"), &data::DataSource::dataChange, this,
                [&dataChanges] { ++dataChanges; });
        const Seen seen = runOutput(mode, [&] { w->pbDruckenClick(); });
        // Only the filtered rows 1, 2 and 4 appear, in name order. The list separates fields with
        // tabs. The mail-merge list uses semicolons and quotes a field that itself holds one, as
        // in "Club; Ost".
        const QStringList expected = mode == 3 ? QStringList{"Name\tZusatz\tStraße\tLa\tPlz\tOrt\tTelefon\tFax",
                                                             "Bahnhof\tHalle 2\tGleis 1\tA\t1010\tWien\t01 2\t01 3",
                                                             "Club; Ost\t\t\t\t\t\t\t", "Zelt\t\t\t\t\t\t\t"}
                                               : QStringList{"Name;Zusatz;Straße;La;Plz;Ort;Telefon;Fax",
                                                             "Bahnhof;Halle 2;Gleis 1;A;1010;Wien;01 2;01 3",
                                                             "\"Club; Ost\";;;;;;;", "Zelt;;;;;;;"};
        QCOMPARE(seen.lines, expected);
        // List outputs are landscape: width and height are swapped compared with the address
        // output.
        QCOMPARE(seen.page.pageWidth, 17100);
        QCOMPARE(seen.page.pageHeight, 11880);
        QCOMPARE(seen.orientation, QPageLayout::Landscape);
        // The filter is on, and the address shown before (when in the filter).
        QVERIFY(child<QToolButton>(w, "pbFilterOn")->isChecked());
        QVERIFY(child<QAction>(w, "mnpFilterOn")->isChecked());
        // "3 von 5": three filtered addresses out of five.
        QCOMPARE(child<QLabel>(w, "lblAnzahl")->text(), QStringLiteral("3 von 5"));
        QCOMPARE(currentId(*w), endId);
        // The walk does not drive the window record by record.
        QVERIFY2(dataChanges <= 2, qPrintable(QString::number(dataChanges)));
    }

    void listOfEmptyFilterIsTheHeader()
    {
        // With no address selected the filter is empty, so the mail-merge list is only its header.
        // The filter is still switched on.
        dir->exec(QStringLiteral("ADRE"), {QStringLiteral("UPDATE ADRE SET ADRE_SEL = 0")});
        auto w = makeWindow();
        const Seen seen = runOutput(4, [&] { w->pbDruckenClick(); });
        QCOMPARE(seen.lines, QStringList{"Name;Zusatz;Straße;La;Plz;Ort;Telefon;Fax"});
        QVERIFY(child<QToolButton>(w, "pbFilterOn")->isChecked());
    }

    void cancelGivesNoPreview()
    {
        auto w = makeWindow();
        // Mode 0 closes the dialog without output: no preview, and the filter stays off.
        const Seen seen = runOutput(0, [&] { w->pbDruckenClick(); });
        QVERIFY(!seen.shown);
        QVERIFY(!child<QToolButton>(w, "pbFilterOn")->isChecked());
        // The close box likewise.
        whenModal<TfrmPrint>([](TfrmPrint *d) {
            child<QRadioButton>(d, "rb3")->click();
            d->close();
        });
        w->pbDruckenClick();
        QVERIFY(!child<QToolButton>(w, "pbFilterOn")->isChecked());
        QVERIFY(!w->findChild<TfrmPrePrint *>());
    }

    // Nothing of the dialog stays behind: no object on the main window or the
    // application, no window, however often it is opened and closed.
    void outputDialogLeavesNothingBehind()
    {
        auto w = makeWindow();
        auto objects = [&w] {
            // Deferred deletions are flushed first, so objects already scheduled for deletion are
            // not counted as left behind.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return std::pair(w->findChildren<QObject *>().size() + qApp->findChildren<QObject *>().size(),
                             QApplication::topLevelWidgets().size());
        };
        const auto openAndClose = [this, &w] {
            QVERIFY(!runOutput(0, [&w] { w->pbDruckenClick(); }).shown);
            QVERIFY(!QApplication::activeModalWidget());
        };
        // One round runs before the baseline, so anything created once on the first opening is not
        // counted as a leak.
        openAndClose();
        const auto before = objects();
        for (int round = 0; round < 50; ++round)
            openAndClose();
        QCOMPARE(objects(), before);
        for (QWidget *top : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<TfrmPrint *>(top));
    }

    void menuAndShortcutRunTheOutput()
    {
        auto w = makeWindow();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QCOMPARE(child<QAction>(w, "mnpDrucken")->text(), QStringLiteral("&Drucken"));
        const Seen seen = runOutput(1, [&] {
            QWidget *focused = QApplication::focusWidget();
            // Ctrl+P goes to the focused widget, or to the main window when nothing has the focus.
            QTest::keyClick(focused ? focused : w.get(), Qt::Key_P, Qt::ControlModifier);
        });
        QVERIFY(seen.shown);
        QCOMPARE(seen.lines.value(0), QStringLiteral("Alte Mälzerei"));
    }

    // --- the margins dialog

    void marginsDialogShowsTheSettings_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shown");
        // The shown value is limited to 1 to 99: a stored 0 shows as 1, a stored 150 as 99.
        QTest::newRow("default") << 5 << 5;
        QTest::newRow("0 as 1") << 0 << 1;
        QTest::newRow("150 as 99") << 150 << 99;
    }
    void marginsDialogShowsTheSettings()
    {
        QFETCH(int, stored);
        QFETCH(int, shown);
        Globals::MarginLeft = Globals::MarginRight = Globals::MarginTop = Globals::MarginBottom = stored;
        // Each row runs twice: once with Escape, then once with Return.
        for (const bool confirm : {false, true}) {
            TfrmRaender dialog;
            whenModal<TfrmRaender>([shown, confirm](TfrmRaender *d) {
                for (auto *f : {child<controls::SpinEdit>(d, "dfRandL"), child<controls::SpinEdit>(d, "dfRandR"),
                                child<controls::SpinEdit>(d, "dfRandO"), child<controls::SpinEdit>(d, "dfRandU")})
                    QCOMPARE(f->lineEdit()->text(), QString::number(shown));
                QTest::keyClick(focusedIn(d), confirm ? Qt::Key_Return : Qt::Key_Escape);
            });
            // Return gives 1. Escape gives 2, not 0.
            QCOMPARE(dialog.exec(), confirm ? 1 : 2);
            // Stored back only on OK.
            QCOMPARE(Globals::MarginTop, confirm ? shown : stored);
        }
    }

    void marginsDialogEdits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("left");
        QTest::newRow("20 and OK") << "20" << int(Qt::Key_Return) << 20;
        QTest::newRow("150 and Enter at once") << "150" << int(Qt::Key_Enter) << 99;
        QTest::newRow("0 and OK") << "0" << int(Qt::Key_Return) << 1;
        // Text that is no number is read as 1.
        QTest::newRow("no number reads as 1") << "x" << int(Qt::Key_Return) << 1;
        // Escape discards the typed 20, so the 7 set beforehand stays.
        QTest::newRow("20 and Escape keeps") << "20" << int(Qt::Key_Escape) << 7;
    }
    void marginsDialogEdits()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(int, left);
        Globals::MarginLeft = 7;
        Globals::MarginRight = Globals::MarginTop = Globals::MarginBottom = 5;
        TfrmRaender dialog;
        whenModal<TfrmRaender>([typed, key](TfrmRaender *d) {
            QWidget *focused = focusedIn(d);
            QVERIFY(focused == child<controls::SpinEdit>(d, "dfRandL")
                    || focused == child<controls::SpinEdit>(d, "dfRandL")->lineEdit());
            // Selecting all first makes the typed text replace the shown value instead of adding
            // to it.
            child<controls::SpinEdit>(d, "dfRandL")->lineEdit()->selectAll();
            QTest::keyClicks(focused, typed);
            QTest::keyClick(focusedIn(d), Qt::Key(key));
        });
        dialog.exec();
        QCOMPARE(Globals::MarginLeft, left);
        // Only the edited margin changes; the right margin keeps its 5.
        QCOMPARE(Globals::MarginRight, 5);
    }

    void marginsReachTheNextOutput()
    {
        auto w = makeWindow();
        Globals::MarginLeft = Globals::MarginRight = Globals::MarginTop = Globals::MarginBottom = 5;
        whenModal<TfrmRaender>([](TfrmRaender *d) {
            child<controls::SpinEdit>(d, "dfRandL")->lineEdit()->setText(QStringLiteral("20"));
            child<QPushButton>(d, "pbOk")->click();
        });
        child<QAction>(w, "mnpRaender")->trigger();
        QCOMPARE(Globals::MarginLeft, 20);
        const Seen seen = runOutput(3, [&] { w->pbDruckenClick(); });
        QVERIFY(seen.shown);
        QCOMPARE(seen.page.pageWidth, 17100);
        // A left margin of 20 comes out as 1140 and the right one of 5 as 285. Both are 57 units
        // per margin step, matching the 285 of addressOutput.
        QCOMPARE(seen.page.marginLeft, 1140);
        QCOMPARE(seen.page.marginRight, 285);
    }

    void marginsDialogLayoutAndHelp()
    {
        TfrmRaender dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Drucker-Randeinstellungen"));
        QCOMPARE(dialog.size(), QSize(354, 148));
        QCOMPARE(child<controls::SpinEdit>(dialog, "dfRandO")->geometry(), QRect(232, 19, 48, 26));
        QCOMPARE(child<controls::SpinEdit>(dialog, "dfRandO")->toolTip(), QStringLiteral("Oberer Rand in Millimeter"));
        QCOMPARE(child<controls::SpinEdit>(dialog, "dfRandU")->toolTip(), QStringLiteral("Unterer Rand in Millimeter"));
        QCOMPARE(child<controls::SpinEdit>(dialog, "dfRandL")->toolTip(), QStringLiteral("Linker Rand in Millimeter"));
        QCOMPARE(child<controls::SpinEdit>(dialog, "dfRandR")->toolTip(), QStringLiteral("Rechter Rand in Millimeter"));
        QVERIFY(child<QPushButton>(dialog, "pbOk")->isDefault());
        const QList<QWidget *> order{
            child<controls::SpinEdit>(dialog, "dfRandL"), child<controls::SpinEdit>(dialog, "dfRandR"),
            child<controls::SpinEdit>(dialog, "dfRandO"), child<controls::SpinEdit>(dialog, "dfRandU"),
            child<QPushButton>(dialog, "pbOk"),           child<QPushButton>(dialog, "pbCancel"),
            child<QPushButton>(dialog, "pbHilfe")};
        for (int i = 0; i + 1 < order.size(); ++i)
            QCOMPARE(nextTabStop(order[i]), order[i + 1]);
        dialog.show();
        QCOMPARE(dialog.frameGeometry().topLeft(), QPoint(236, 148));
        child<QPushButton>(dialog, "pbHilfe")->click();
        auto *viewer = dialog.findChild<controls::HelpViewer *>();
        QVERIFY(viewer);
        QCOMPARE(viewer->context(), 6);
        child<controls::SpinEdit>(dialog, "dfRandL")->setFocus();
        // F1 on a field opens that field's own topic, 49, not the dialog's topic 6.
        QTest::keyClick(focusedIn(&dialog), Qt::Key_F1);
        QCOMPARE(viewer->context(), 49);
    }

    // Enter presses the focused button; on any other control it presses the
    // default button: "Ausgabe" in the output dialog, "OK" in the margins dialog.
    void enterKey_data()
    {
        QTest::addColumn<QString>("dialog");
        // Each name in the path is focused in turn. Enter is then pressed on the last one, so the
        // final row presses it in dfRandU after visiting Verwerfen.
        QTest::addColumn<QStringList>("focusPath"); // focused in turn; Enter on the last
        QTest::addColumn<int>("result");            // -1: the dialog stays open
        QTest::addColumn<int>("help");              // topic shown, 0 for none
        QTest::addColumn<int>("value");             // PrintMode, or MarginLeft afterwards
        QTest::newRow("output, on a choice") << "output" << QStringList{"rb3"} << 1 << 0 << 3;
        QTest::newRow("output, Ausgabe") << "output" << QStringList{"pbDrucken"} << 1 << 0 << 3;
        QTest::newRow("output, Hilfe") << "output" << QStringList{"pbHilfe"} << -1 << 5 << 0;
        QTest::newRow("output, Schließen") << "output" << QStringList{"pbClose"} << 2 << 0 << 0;
        QTest::newRow("margins, in a field") << "margins" << QStringList{"dfRandL"} << 1 << 0 << 20;
        QTest::newRow("margins, OK") << "margins" << QStringList{"pbOk"} << 1 << 0 << 20;
        QTest::newRow("margins, Verwerfen") << "margins" << QStringList{"pbCancel"} << 2 << 0 << 7;
        QTest::newRow("margins, Hilfe") << "margins" << QStringList{"pbHilfe"} << -1 << 6 << 7;
        QTest::newRow("margins, back in a field after Verwerfen")
            << "margins" << QStringList{"pbCancel", "dfRandU"} << 1 << 0 << 20;
    }
    void enterKey()
    {
        QFETCH(QString, dialog);
        QFETCH(QStringList, focusPath);
        QFETCH(int, result);
        QFETCH(int, help);
        QFETCH(int, value);
        Globals::MarginLeft = 7;
        auto stayedOpen = std::make_shared<bool>(false);
        auto shownHelp = std::make_shared<int>(0);
        // Focus changes are waited for with QTRY_VERIFY. After Enter, events are processed before
        // visibility and help context are read, and the dialog is closed if still open so that
        // exec returns.
        const auto press = [focusPath, stayedOpen, shownHelp](QDialog *d) {
            for (const QString &name : focusPath) {
                auto *control = d->findChild<QWidget *>(name);
                QVERIFY2(control, qPrintable(name));
                control->setFocus(Qt::TabFocusReason);
                QTRY_VERIFY(QApplication::focusWidget() == control
                            || control->isAncestorOf(QApplication::focusWidget()));
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QApplication::processEvents();
            *stayedOpen = d->isVisible();
            if (auto *viewer = d->findChild<controls::HelpViewer *>())
                *shownHelp = viewer->context();
            if (d->isVisible())
                d->close();
        };
        int code = 0;
        int got = 0;
        if (dialog == QLatin1String("output")) {
            TfrmPrint d;
            child<QRadioButton>(d, "rb3")->click();
            whenModal<TfrmPrint>([press](TfrmPrint *shown) {
                focusedIn(shown);
                press(shown);
            });
            code = d.exec();
            got = d.PrintMode;
        } else {
            TfrmRaender d;
            whenModal<TfrmRaender>([press](TfrmRaender *shown) {
                focusedIn(shown);
                // The field holds 20 before Enter. OK stores it, while Verwerfen and Hilfe leave
                // the 7 set above.
                child<controls::SpinEdit>(shown, "dfRandL")->lineEdit()->setText(QStringLiteral("20"));
                press(shown);
            });
            code = d.exec();
            got = Globals::MarginLeft;
        }
        // A result of -1 means Enter only opened help and the dialog stayed open. Its exit code is
        // then not checked, since the lambda closed it.
        QCOMPARE(*stayedOpen, result == -1);
        if (result != -1)
            QCOMPARE(code, result);
        QCOMPARE(*shownHelp, help);
        QCOMPARE(got, value);
    }

    // --- the preview window

    void previewResizeKeepsTheButtons_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("default") << QSize(630, 470);
        QTest::newRow("wide") << QSize(1011, 500);
        QTest::newRow("narrow") << QSize(301, 400);
    }
    void previewResizeKeepsTheButtons()
    {
        QFETCH(QSize, size);
        TfrmPrePrint preview;
        preview.show();
        preview.resize(size);
        QApplication::processEvents();
        const QWidget *panel = child<QFrame>(preview, "pnlBottom");
        // The bottom panel is 46 high. Close sits 6 from its right edge and Hilfe 6 left of Close,
        // both centred: (46 - 28) / 2 = 9.
        QCOMPARE(panel->height(), 46);
        QCOMPARE(child<QPushButton>(preview, "pbClose")->x() + child<QPushButton>(preview, "pbClose")->width(),
                 panel->width() - 6);
        QCOMPARE(child<QPushButton>(preview, "pbHilfe")->x() + child<QPushButton>(preview, "pbHilfe")->width(),
                 child<QPushButton>(preview, "pbClose")->x() - 6);
        QCOMPARE(child<QPushButton>(preview, "pbClose")->y(), (46 - 28) / 2);
        QCOMPARE(child<QPushButton>(preview, "pbHilfe")->y(), child<QPushButton>(preview, "pbClose")->y());
        QCOMPARE(child<QPushButton>(preview, "pbHilfe")->size(), QSize(80, 28));
        QCOMPARE(child<QPushButton>(preview, "pbClose")->size(), QSize(97, 28));
    }

    // Escape does not throw the edited document away; "Schließen" closes.
    void previewStaysOpenOnEscape()
    {
        TfrmPrePrint preview;
        auto stayed = std::make_shared<bool>(false);
        whenModal<TfrmPrePrint>([stayed](TfrmPrePrint *p) {
            // Text is typed into the editor first, so Escape has an edited document it must not
            // throw away.
            child<richtext::RichTextEditor>(p, "WPRichText1")->setFocus();
            QTest::keyClicks(focusedIn(p), QStringLiteral("Zusatz"));
            QTest::keyClick(focusedIn(p), Qt::Key_Escape);
            QApplication::processEvents();
            *stayed =
                p->isVisible()
                && child<richtext::RichTextEditor>(p, "WPRichText1")->toPlainText().contains(QStringLiteral("Zusatz"));
            // Space on Schließen ends exec. Without it the preview would stay open.
            QTest::keyClick(child<QPushButton>(p, "pbClose"), Qt::Key_Space);
        });
        preview.exec();
        QVERIFY(*stayed);
        QVERIFY(!preview.isVisible());
    }

    void previewEditorSettings()
    {
        TfrmPrePrint preview;
        QVERIFY(!child<richtext::RichTextEditor>(preview, "WPRichText1")->tabChangesFocus());
        QVERIFY(!child<richtext::RichTextEditor>(preview, "WPRichText1")->isReadOnly());
        // The editor's default tab distance, converted to twips, must be 720.
        QCOMPARE(richtext::documentUnitsToTwips(child<richtext::RichTextEditor>(preview, "WPRichText1")
                                                    ->document()
                                                    ->defaultTextOption()
                                                    .tabStopDistance()),
                 720);
        preview.show();
        QCOMPARE(preview.frameGeometry(), QRect(10, 10, 630, 470));
        child<QPushButton>(preview, "pbHilfe")->click();
        auto *viewer = preview.findChild<controls::HelpViewer *>();
        QVERIFY(viewer);
        QCOMPARE(viewer->context(), 5);
        // Tab is typed into the text.
        child<richtext::RichTextEditor>(preview, "WPRichText1")->setFocus();
        QWidget *focused = focusedIn(&preview);
        QCOMPARE(focused, static_cast<QWidget *>(child<richtext::RichTextEditor>(preview, "WPRichText1")));
        // Tab is typed into the text as a tab character instead of moving the focus.
        QTest::keyClick(focused, Qt::Key_Tab);
        QCOMPARE(child<richtext::RichTextEditor>(preview, "WPRichText1")->toPlainText(), QStringLiteral("\t"));
        QCOMPARE(focusedIn(&preview), static_cast<QWidget *>(child<richtext::RichTextEditor>(preview, "WPRichText1")));
    }

    void previewPlacementIsClampedToTheScreen()
    {
        // The stored position and size are larger than any screen. The preview must still open
        // inside the primary screen.
        Globals::WriteSettingInt(QStringLiteral("DRUCKVORSCHAU"), QStringLiteral("Position X"), 3000);
        Globals::WriteSettingInt(QStringLiteral("DRUCKVORSCHAU"), QStringLiteral("Breite"), 9000);
        Globals::WriteSettingInt(QStringLiteral("DRUCKVORSCHAU"), QStringLiteral("Hoehe"), 7000);
        TfrmPrePrint preview;
        preview.show();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QVERIFY(preview.frameGeometry().width() <= screen.width());
        QVERIFY(preview.frameGeometry().height() <= screen.height());
        QVERIFY(screen.contains(preview.frameGeometry()));
        preview.hide();
        // Hiding the preview writes its clamped width back to the settings.
        QCOMPARE(Globals::ReadSettingInt(QStringLiteral("DRUCKVORSCHAU"), QStringLiteral("Breite"), 0),
                 preview.frameGeometry().width());
    }

    void previewSaves_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("RTF") << "liste.RTF";
        QTest::newRow("no extension is RTF") << "liste";
        QTest::newRow("TXT") << "liste.TXT";
        QTest::newRow("CSV") << "liste.CSV";
        QTest::newRow("PDF") << "liste.PDF";
        QTest::newRow("ODT") << "liste.ODT";
        QTest::newRow("HTM") << "liste.HTM";
    }
    void previewSaves()
    {
        QFETCH(QString, fileName);
        TfrmPrePrint preview;
        preview.PreparePage(true);
        // AddText continues the last line, so "Zelt;" and "Wien" read back as the one paragraph
        // "Zelt;Wien".
        preview.AddLine(QStringLiteral("Name;Ort"), 10, false);
        preview.AddLine(QStringLiteral("Bühne;\"Köln\""), 10, false);
        preview.AddLine(QStringLiteral("Zelt;"), 10, false);
        preview.AddText(QStringLiteral("Wien"), 10, false);
        preview.finishDocument();
        const QString path = dir->file(fileName);
        controls::Modal::setNextFileName(path);
        child<richtext::RichTextToolBar>(preview, "WPToolBar1")->clickIcon(richtext::ToolIcon::Save);
        QVERIFY(controls::Modal::takeShown().isEmpty());
        // The save dialog remembers the folder and filter of the last save.
        QCOMPARE(controls::Modal::lastSaveDirectory(), dir->path());
        QCOMPARE(controls::Modal::lastSaveFilter(), TfrmPrePrint::saveFilter());
        const QByteArray bytes = readAll(path);
        QVERIFY(!bytes.isEmpty());
        const QString suffix = QFileInfo(path).suffix();
        // A name without a suffix is saved as RTF, just like .RTF.
        if (suffix.isEmpty() || suffix == QLatin1String("RTF")) {
            QTextDocument back;
            QVERIFY(richtext::readRtf(bytes, back).problem().isEmpty());
            QCOMPARE(paragraphs(back), (QStringList{"Name;Ort", "Bühne;\"Köln\"", "Zelt;Wien"}));
            QCOMPARE(richtext::pageLayoutOf(back).pageWidth, 17100);
        } else if (suffix == QLatin1String("TXT") || suffix == QLatin1String("CSV")) {
            // TXT and CSV are written as UTF-8 with a byte-order mark, with lines joined by CR LF
            // and no trailing line break.
            QCOMPARE(bytes,
                     QByteArray("\xEF\xBB\xBF") + QStringLiteral("Name;Ort\r\nBühne;\"Köln\"\r\nZelt;Wien").toUtf8());
        } else if (suffix == QLatin1String("PDF")) {
            QVERIFY(bytes.startsWith("%PDF"));
            // The external PDF tools are used only when installed. Otherwise only the PDF header
            // is checked.
            if (!QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()) {
                QProcess info;
                info.start(QStringLiteral("pdfinfo"), {path});
                QVERIFY(info.waitForFinished(30000));
                QVERIFY(QString::fromUtf8(info.readAllStandardOutput()).contains(QStringLiteral("855 x 594 pts")));
            }
            if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
                QProcess text;
                text.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
                QVERIFY(text.waitForFinished(30000));
                QVERIFY(QString::fromUtf8(text.readAllStandardOutput()).contains(QStringLiteral("Bühne;\"Köln\"")));
            }
        } else if (suffix == QLatin1String("ODT")) {
            QVERIFY(bytes.startsWith("PK"));
        } else {
            QVERIFY(QString::fromUtf8(bytes).contains(QStringLiteral("Bühne")));
        }
    }

    void saveDialogExtensionFollowsTheFileType()
    {
        // Test mode is off so the real file dialog opens. The zero-delay timer runs once that
        // dialog's event loop is running.
        controls::Modal::setTestMode(false);
        QTimer::singleShot(0, [] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->nameFilters().value(0), QStringLiteral("Richtext (*.RTF)"));
            auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            QVERIFY(types);
            types->setFocus();
            // Two steps down from the RTF filter reach the CSV filter. The name "liste" is typed
            // without an extension, so the result must take .CSV from the chosen filter.
            QTest::keyClick(types, Qt::Key_Down);
            QTest::keyClick(types, Qt::Key_Down);
            QCOMPARE(types->currentText(), QStringLiteral("Serienbrief-Datei (*.CSV)"));
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(QStringLiteral("liste"));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        const QString chosen = controls::Modal::saveFileName(nullptr, QStringLiteral("Speichern unter"), dir->path(),
                                                             TfrmPrePrint::saveFilter(), QStringLiteral("RTF"));
        // Test mode is restored before the comparison, so a failing compare does not leave later
        // tests with real dialogs.
        controls::Modal::setTestMode(true);
        QCOMPARE(chosen, dir->file(QStringLiteral("liste.CSV")));
    }

    void previewSaveCancelledOrFailing()
    {
        TfrmPrePrint preview;
        preview.PreparePage(false);
        preview.AddLine(QStringLiteral("Text"), 10, false);
        // No file name is queued, so the save counts as cancelled and raises no message.
        child<richtext::RichTextToolBar>(preview, "WPToolBar1")
            ->clickIcon(richtext::ToolIcon::Save); // nothing queued: cancelled
        QVERIFY(controls::Modal::takeShown().isEmpty());
        // The folder does not exist, so the save must raise exactly one error naming the file. The
        // button must not stay down and the text must be unchanged.
        controls::Modal::setNextFileName(QStringLiteral("/nonexistent/dir/x.rtf"));
        child<richtext::RichTextToolBar>(preview, "WPToolBar1")->clickIcon(richtext::ToolIcon::Save);
        const auto shown = controls::Modal::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().kind, controls::Modal::Shown::Error);
        QVERIFY(shown.first().text.contains(QStringLiteral("x.rtf")));
        QVERIFY(!child<richtext::RichTextToolBar>(preview, "WPToolBar1")->button(richtext::ToolIcon::Save)->isDown());
        QCOMPARE(child<richtext::RichTextEditor>(preview, "WPRichText1")->toPlainText(), QStringLiteral("Text"));
    }

    void previewPrintsTwice()
    {
        TfrmPrePrint preview;
        preview.PreparePage(true);
        preview.AddLine(QStringLiteral("Erste Zeile"), 10, false);
        preview.finishDocument();
        const QString first = dir->file(QStringLiteral("druck1.pdf"));
        const QString second = dir->file(QStringLiteral("druck2.pdf"));
        // Two print files are queued and the two clicks below use them in turn, so the count must
        // be 2 and both files must start as PDFs.
        controls::Modal::setNextPrintFile(first);
        controls::Modal::setNextPrintFile(second);
        QToolButton *print = child<richtext::RichTextToolBar>(preview, "WPToolBar1")->button(richtext::ToolIcon::Print);
        print->click();
        QVERIFY(!print->isDown() && !print->isChecked());
        print->click();
        QVERIFY(!print->isDown() && !print->isChecked());
        QCOMPARE(controls::Modal::takePrintCount(), 2);
        QVERIFY(readAll(first).startsWith("%PDF"));
        QVERIFY(readAll(second).startsWith("%PDF"));
        QVERIFY(controls::Modal::takeShown().isEmpty());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QCOMPARE(child<richtext::RichTextEditor>(preview, "WPRichText1")->toPlainText(), QStringLiteral("Erste Zeile"));
    }

    void previewWithoutPrinter()
    {
        // The test runs only on a machine without printers. There, Print and Print Setup each show
        // one information message and print nothing.
        if (!QPrinterInfo::availablePrinters().isEmpty())
            QSKIP("this machine has a printer");
        TfrmPrePrint preview;
        preview.PreparePage(false);
        preview.AddLine(QStringLiteral("Text"), 10, false);
        for (const auto icon : {richtext::ToolIcon::Print, richtext::ToolIcon::PrintSetup}) {
            child<richtext::RichTextToolBar>(preview, "WPToolBar1")->clickIcon(icon);
            const auto shown = controls::Modal::takeShown();
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown.first().kind, controls::Modal::Shown::Information);
            QCOMPARE(shown.first().text, QStringLiteral("Es ist kein Drucker eingerichtet."));
        }
        QCOMPARE(controls::Modal::takePrintCount(), 0);
        QCOMPARE(child<richtext::RichTextEditor>(preview, "WPRichText1")->toPlainText(), QStringLiteral("Text"));
    }
};

QTEST_MAIN(TestOutputWindows)
#include "tst_outputwindows.moc"
