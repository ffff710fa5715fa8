// The filter definition dialog and the category selection dialogs, with
// real widgets over real table files.

#include "Child.h"
#include "FilterFixture.h"
#include "ModalCloser.h"
#include "ProgramStart.h"
#include "app/Globals.h"
#include "controls/DbGrid.h"
#include "controls/HelpViewer.h"
#include "controls/Modal.h"
#include "controls/SpinEdit.h"
#include "data/Table.h"
#include "filter/Filter.h"
#include "filter/SetATyp.h"
#include "filter/SetLoka.h"
#include "filter/SetRaum.h"
#include "filter/SetStil.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

namespace {


// Tests the filter definition dialog and the four category selection dialogs with real widgets
// over table files written by init. Small helpers read the stored results back: the mark of an
// address, and the IDs chosen in a category table. Each test builds a fresh directory with
// categories and two addresses 0 and 1, and cleanup resets the global program state. Dialogs are
// driven through their slots, clicks or key presses. Nested modal dialogs are handled by
// single-shot timers that run inside the modal loop, and the results are then checked in the
// tables and in Globals::Filter.
int markOf(int addressId)
{
    data::Table t;
    t.setTableName(QStringLiteral("ADRE"));
    t.setIndexName(QStringLiteral("AD_ID"));
    t.open();
    t.findKey({addressId});
    return t.fieldByName(QStringLiteral("ADRE_SEL")).asInteger();
}

// Reads the category table through the index named by its first two letters plus "_ID", so "ATYP"
// uses "AT_ID". Collects the IDs whose <TABLE>_SEL is exactly 1, in index order; entries with SEL
// 2 are never chosen.
QList<int> chosen(const QString &table)
{
    data::Table t;
    t.setTableName(table);
    t.setIndexName(table.left(2) + QStringLiteral("_ID"));
    t.open();
    QList<int> ids;
    for (t.first(); !t.eof(); t.next())
        if (t.fieldByName(table + QStringLiteral("_SEL")).asInteger() == 1)
            ids << t.fieldByName(table + QStringLiteral("_ID")).asInteger();
    return ids;
}

// Column 0 of each grid row, which here holds the entry name.
QStringList gridNames(controls::DbGrid *grid)
{
    QStringList names;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        names << grid->model()->index(r, 0).data().toString();
    return names;
}

// Any other name gives the Loka dialog, so "Loka" needs no branch of its own.
std::unique_ptr<CategoryDialog> makeSelection(const QString &which)
{
    if (which == QLatin1String("ATyp"))
        return std::make_unique<TfrmSetATyp>(nullptr);
    if (which == QLatin1String("Raum"))
        return std::make_unique<TfrmSetRaum>(nullptr);
    if (which == QLatin1String("Stil"))
        return std::make_unique<TfrmSetStil>(nullptr);
    return std::make_unique<TfrmSetLoka>(nullptr);
}

// Shows the dialog as the active window, so keys reach its focused control.
bool showActive(QWidget *dialog)
{
    dialog->show();
    dialog->activateWindow();
    // Without an active window, key clicks sent to the focus widget would not reach the dialog.
    return QTest::qWaitForWindowActive(dialog);
}

// Presses a key on whichever control has the focus.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Keys go to whichever widget Qt has focused, so a test checks focus moves by the effect of
    // real Tab and Enter presses.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
}

} // namespace

class TestFilterDialogs : public QObject {
    Q_OBJECT

    std::unique_ptr<TempProgramDir> dir;

private slots:
    // ATYP 1 and 3 are chosen, 2 is not, and 4 has SEL 2. Both RAUM entries are chosen, no STIL
    // entry is chosen, and LOKA has no table file.
    void init()
    {
        controls::Modal::setTestMode(true);
        controls::Modal::takeShown();
        dir = emptyProgramDir();
        // Loaded before the tables are written, so Globals::Filter starts from its defaults for
        // every test.
        Globals::LoadSettings(); // no file: the defaults
        fixture::categories(*dir, QStringLiteral("ATYP"), {{1, 1}, {2, 0}, {3, 1}, {4, 2}});
        fixture::categories(*dir, QStringLiteral("RAUM"), {{1, 1}, {2, 1}});
        fixture::categories(*dir, QStringLiteral("STIL"), {{1, 0}, {2, 0}, {3, 0}});
        // LOKA stays empty.
        // Address 0 passes every filter of these tests, address 1 only without
        // a postal-code or type restriction. Both start unmarked.
        fixture::address(*dir, 0, QStringLiteral("45000"), 1, 0);
        fixture::address(*dir, 1, QStringLiteral("30000"), 2, 0);
    }

    void cleanup()
    {
        // The directory is removed before the program state is reset, so the next init starts from
        // defaults and an empty directory.
        dir.reset();
        Globals::resetProgramState();
    }

    // With "alle" ticked, the label shows the full count, as with STIL "3 von 3" although no entry
    // is chosen. Without it, the label shows the chosen count, as with ATYP "2 von 4".
    void countsFromSettings()
    {
        Globals::Filter.allATyp = false;
        TfrmFilter dlg;
        dlg.show();
        QCOMPARE(child<QLabel>(dlg, "lblATyp")->text(), QStringLiteral("2 von 4"));
        QCOMPARE(child<QLabel>(dlg, "lblRaum")->text(), QStringLiteral("2 von 2"));
        QCOMPARE(child<QLabel>(dlg, "lblStil")->text(), QStringLiteral("3 von 3"));
        QCOMPARE(child<QLabel>(dlg, "lblLoka")->text(), QStringLiteral("0 von 0")); // empty table
        QVERIFY(child<QToolButton>(dlg, "pbSetATyp")->isEnabled());
        QVERIFY(!child<QToolButton>(dlg, "pbSetRaum")->isEnabled());
        // With "alle" ticked for postal codes the fields are disabled but hold their defaults of 1
        // and 99999.
        QVERIFY(!child<controls::SpinEdit>(dlg, "editPLZVon")->isEnabled());
        QCOMPARE(child<controls::SpinEdit>(dlg, "editPLZVon")->value(), 1);
        QCOMPARE(child<controls::SpinEdit>(dlg, "editPLZBis")->value(), 99999);
        QVERIFY(!dlg.Changed);
        // Unticking "alle" counts the chosen entries, not a change by itself.
        child<QCheckBox>(dlg, "cbStilAlle")->click();
        QCOMPARE(child<QLabel>(dlg, "lblStil")->text(), QStringLiteral("0 von 3"));
        QVERIFY(!dlg.Changed);
    }

    // How OK ends: 1 only after a change, and then the run has marked.
    void okResult_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("mark0");
        QTest::addColumn<int>("mark1");
        QTest::newRow("no change") << "" << 2 << 0 << 0;
        QTest::newRow("tick and untick") << "untick retick" << 2 << 0 << 0;
        // Typing "2" then "1" brings the value back to 1, yet this still counts as a change, so
        // the run happens and marks both addresses.
        QTest::newRow("spin changed and restored") << "type restore" << 1 << 1 << 1;
        // 40000 to 50000 passes address 0 at 45000 and not address 1 at 30000.
        QTest::newRow("postal codes restricted") << "plz" << 1 << 1 << 0;
        // Unticking "alle" counts as a change even when every entry is chosen, so both addresses
        // are marked.
        QTest::newRow("every entry chosen without alle") << "raum" << 1 << 1 << 1;
        QTest::newRow("empty table without alle") << "loka" << 1 << 1 << 1;
        // Only ATYP 1 and 3 are chosen, so address 0 of type 1 passes and address 1 of type 2 does
        // not.
        QTest::newRow("types restricted") << "atyp" << 1 << 1 << 0;
    }

    void okResult()
    {
        QFETCH(QString, edit);
        QFETCH(int, result);
        QFETCH(int, mark0);
        QFETCH(int, mark1);
        if (edit == QLatin1String("type restore"))
            Globals::Filter.allPLZ = false; // the fields are enabled
        TfrmFilter dlg;
        dlg.show();
        if (edit == QLatin1String("untick retick")) {
            child<QCheckBox>(dlg, "cbATypAlle")->click();
            child<QCheckBox>(dlg, "cbATypAlle")->click();
        } else if (edit == QLatin1String("type restore")) {
            child<controls::SpinEdit>(dlg, "editPLZVon")->lineEdit()->selectAll();
            QTest::keyClicks(child<controls::SpinEdit>(dlg, "editPLZVon")->lineEdit(), QStringLiteral("2"));
            child<controls::SpinEdit>(dlg, "editPLZVon")->lineEdit()->selectAll();
            QTest::keyClicks(child<controls::SpinEdit>(dlg, "editPLZVon")->lineEdit(), QStringLiteral("1"));
            QCOMPARE(child<controls::SpinEdit>(dlg, "editPLZVon")->value(), 1);
        } else if (edit == QLatin1String("plz")) {
            child<QCheckBox>(dlg, "cbPLZAlle")->click();
            child<controls::SpinEdit>(dlg, "editPLZVon")->setValue(40000);
            child<controls::SpinEdit>(dlg, "editPLZBis")->setValue(50000);
        } else if (edit == QLatin1String("raum")) {
            child<QCheckBox>(dlg, "cbRaumAlle")->click();
            QCOMPARE(child<QLabel>(dlg, "lblRaum")->text(), QStringLiteral("2 von 2"));
        } else if (edit == QLatin1String("loka")) {
            child<QCheckBox>(dlg, "cbLokaAlle")->click();
            QCOMPARE(child<QLabel>(dlg, "lblLoka")->text(), QStringLiteral("0 von 0"));
        } else if (edit == QLatin1String("atyp")) {
            child<QCheckBox>(dlg, "cbATypAlle")->click();
        }
        dlg.pbOkClick();
        QCOMPARE(dlg.result(), result);
        QCOMPARE(markOf(0), mark0);
        QCOMPARE(markOf(1), mark1);
        QVERIFY(controls::Modal::takeShown().isEmpty());
    }

    // 50000 to 40000 is stored swapped as 40000 to 50000, in the globals and in the fields. The
    // run then uses the swapped range.
    void reversedBoundsSwapped()
    {
        TfrmFilter dlg;
        dlg.show();
        child<QCheckBox>(dlg, "cbPLZAlle")->click();
        child<controls::SpinEdit>(dlg, "editPLZVon")->setValue(50000);
        child<controls::SpinEdit>(dlg, "editPLZBis")->setValue(40000);
        dlg.pbOkClick();
        QCOMPARE(dlg.result(), 1);
        QCOMPARE(Globals::Filter.plzFrom, 40000);
        QCOMPARE(Globals::Filter.plzTo, 50000);
        QCOMPARE(child<controls::SpinEdit>(dlg, "editPLZVon")->value(), 40000);
        QCOMPARE(child<controls::SpinEdit>(dlg, "editPLZBis")->value(), 50000);
        QCOMPARE(markOf(0), 1); // 45000
        QCOMPARE(markOf(1), 0); // 30000
        QVERIFY(!Globals::Filter.allPLZ);
    }

    // Values set in the disabled fields still count as a change and are stored. The run does not
    // restrict by them while "alle" stays ticked.
    void disabledPostalFieldsStored()
    {
        TfrmFilter dlg;
        dlg.show();
        QVERIFY(!child<controls::SpinEdit>(dlg, "editPLZVon")->isEnabled());
        child<controls::SpinEdit>(dlg, "editPLZVon")->setValue(222);
        child<controls::SpinEdit>(dlg, "editPLZBis")->setValue(333);
        dlg.pbOkClick();
        QCOMPARE(dlg.result(), 1); // the values changed
        QCOMPARE(Globals::Filter.plzFrom, 222);
        QCOMPARE(Globals::Filter.plzTo, 333);
        QCOMPARE(markOf(1), 1); // not restricted: "alle" is ticked
    }

    // Invalid, zero and negative input end at the minimum 1. Input longer than five characters is
    // cut to its first five, so "123456" gives 12345.
    void spinEditLimits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("value");
        QTest::newRow("not a number") << "abc" << 1;
        QTest::newRow("zero") << "0" << 1;
        QTest::newRow("negative") << "-5" << 1;
        QTest::newRow("five digits") << "99999" << 99999;
        QTest::newRow("six characters cut to five") << "123456" << 12345;
    }

    void spinEditLimits()
    {
        QFETCH(QString, typed);
        QFETCH(int, value);
        TfrmFilter dlg;
        dlg.show();
        child<QCheckBox>(dlg, "cbPLZAlle")->click();
        child<controls::SpinEdit>(dlg, "editPLZVon")->lineEdit()->selectAll();
        QTest::keyClicks(child<controls::SpinEdit>(dlg, "editPLZVon")->lineEdit(), typed);
        dlg.pbOkClick();
        QCOMPARE(Globals::Filter.plzFrom, value);
    }

    // Closing by the close box gives result 2. The globals keep "alle" and the old postal bound,
    // and no run marks anything.
    void closeBoxStoresNothing()
    {
        TfrmFilter dlg;
        dlg.show();
        child<QCheckBox>(dlg, "cbATypAlle")->click();
        child<QCheckBox>(dlg, "cbPLZAlle")->click();
        child<controls::SpinEdit>(dlg, "editPLZVon")->setValue(500);
        dlg.close();
        QCOMPARE(dlg.result(), 2);
        QVERIFY(Globals::Filter.allATyp);
        QVERIFY(Globals::Filter.allPLZ);
        QCOMPARE(Globals::Filter.plzFrom, 1);
        QCOMPARE(markOf(0), 0);
    }

    // The whole way through exec(): the selection dialog opened from the
    // definition dialog, then the run in its progress window.
    void executeDefinition()
    {
        Globals::Filter.allStil = false;
        int result = -1;
        // exec() blocks, so the dialog is driven from a timer that fires inside its modal loop.
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<TfrmFilter *>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            // Queued before the click that opens the STIL dialog, so it fires inside that dialog's
            // own modal loop.
            QTimer::singleShot(0, [] {
                auto *set = qobject_cast<TfrmSetStil *>(QApplication::activeModalWidget());
                QVERIFY(set);
                set->pbSelOneClick(); // STIL 1 chosen
                set->pbOkClick();
            });
            child<QToolButton>(dlg, "pbSetStil")->click();
            // Back in the definition dialog, the label counts the one chosen style.
            QCOMPARE(child<QLabel>(dlg, "lblStil")->text(), QStringLiteral("1 von 3"));
            child<QPushButton>(dlg, "pbOk")->click();
        });
        result = executeFilterDefinition(nullptr);
        QCOMPARE(result, 1);
        QCOMPARE(chosen(QStringLiteral("STIL")), QList<int>{1});
        // Address 0 (type 1) has no style links, address 1 is of type 2.
        QCOMPARE(markOf(0), 0);
        QCOMPARE(markOf(1), 0);
        // Placement stored in the section that also holds the settings.
        QVERIFY(Globals::ReadSettingInt(QStringLiteral("FILTER"), QStringLiteral("Position X"), -1) != -1);
    }

    // --- selection dialogs

    void listsFromSelField()
    {
        TfrmSetATyp dlg(nullptr);
        dlg.show();
        QCOMPARE(gridNames(child<controls::DbGrid>(dlg, "gridAll")), QStringList{QStringLiteral("ATYP 2")});
        QCOMPARE(gridNames(child<controls::DbGrid>(dlg, "gridSel")),
                 (QStringList{QStringLiteral("ATYP 1"), QStringLiteral("ATYP 3")}));
        // SEL 2 in neither list, and ">>"/"<<" leave it alone.
        dlg.pbSelAllClick();
        dlg.pbUnselAllClick();
        // After ">>" and "<<", entries 1, 2 and 3 are all on the left.
        QCOMPARE(gridNames(child<controls::DbGrid>(dlg, "gridAll")).size(), 3);
        QVERIFY(!gridNames(child<controls::DbGrid>(dlg, "gridAll")).contains(QStringLiteral("ATYP 4")));
        QVERIFY(!gridNames(child<controls::DbGrid>(dlg, "gridSel")).contains(QStringLiteral("ATYP 4")));
    }

    // Moving writes SEL at once. The moved entry becomes current on the right, where ATYP 2 sits
    // at row 1 between 1 and 3.
    void moveLastEntry()
    {
        TfrmSetATyp dlg(nullptr);
        dlg.show();
        dlg.pbSelOneClick(); // ATYP 2, the only one on the left
        QVERIFY(dlg.Changed);
        QCOMPARE(gridNames(child<controls::DbGrid>(dlg, "gridAll")), QStringList{});
        QCOMPARE(child<controls::DbGrid>(dlg, "gridSel")->gridModel()->currentRow(), 1);
        QCOMPARE(child<data::Table>(dlg, "tblSel")->fieldByName(QStringLiteral("ATYP_ID")).asInteger(), 2);
        QCOMPARE(chosen(QStringLiteral("ATYP")), (QList<int>{1, 2, 3}));
        dlg.pbSelOneClick(); // empty list: nothing
        QCOMPARE(chosen(QStringLiteral("ATYP")), (QList<int>{1, 2, 3}));
    }

    void emptyChoiceRefused()
    {
        TfrmSetStil dlg(nullptr);
        dlg.show();
        dlg.pbSelAllClick();
        QCOMPARE(chosen(QStringLiteral("STIL")), (QList<int>{1, 2, 3}));
        dlg.pbUnselAllClick();
        QCOMPARE(chosen(QStringLiteral("STIL")), QList<int>{});
        QVERIFY(dlg.Changed);
        dlg.pbOkClick();
        const auto shown = controls::Modal::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, controls::Modal::Shown::Information);
        QCOMPARE(shown[0].text, QStringLiteral("Mind. eine Stilrichtung muß ausgewählt werden"));
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.result(), 0);
    }

    void okResults_data()
    {
        QTest::addColumn<QString>("moves");
        QTest::addColumn<int>("result");
        QTest::addColumn<QList<int>>("stored");
        // "><" ends with the same stored choice, yet gives result 1, because any move counts as a
        // change.
        QTest::newRow("right and back") << "><" << 1 << QList<int>{1, 3};
        QTest::newRow("no move") << "" << 2 << QList<int>{1, 3};
        // The close box gives result 2, but the move was already written, so ATYP 2 stays chosen.
        QTest::newRow("close box after moves") << ">x" << 2 << QList<int>{1, 2, 3};
    }

    void okResults()
    {
        QFETCH(QString, moves);
        QFETCH(int, result);
        QFETCH(QList<int>, stored);
        TfrmSetATyp dlg(nullptr);
        dlg.show();
        for (QChar m : moves) {
            if (m == QLatin1Char('>'))
                dlg.pbSelOneClick();
            else if (m == QLatin1Char('<'))
                dlg.pbUnselOneClick(); // the moved entry is current on the right
            else
                dlg.close();
        }
        if (!moves.endsWith(QLatin1Char('x')))
            dlg.pbOkClick();
        QCOMPARE(dlg.result(), result);
        QCOMPARE(chosen(QStringLiteral("ATYP")), stored);
    }

    // A close box after moves: the definition dialog keeps its count and
    // does not count it as a change.
    void closedSelectionIsNoChange()
    {
        // The selection dialog moves ATYP 2 and is then closed. The table keeps the move, but the
        // definition dialog keeps "2 von 4" and its unchanged state.
        Globals::Filter.allATyp = false;
        TfrmFilter dlg;
        dlg.show();
        QTimer::singleShot(0, [] {
            auto *set = qobject_cast<TfrmSetATyp *>(QApplication::activeModalWidget());
            QVERIFY(set);
            set->pbSelOneClick();
            set->close();
        });
        dlg.pbSetATypClick();
        QCOMPARE(child<QLabel>(dlg, "lblATyp")->text(), QStringLiteral("2 von 4"));
        QVERIFY(!dlg.Changed);
        QCOMPARE(chosen(QStringLiteral("ATYP")), (QList<int>{1, 2, 3}));
    }

    // --- keys

    // F1 and Alt+H open the dialog's help topic, whichever control has the focus.
    void helpKeys_data()
    {
        // The filter definition dialog expects help context 4, and each selection dialog expects
        // 2.
        QTest::addColumn<QString>("which");
        QTest::addColumn<int>("context");
        QTest::newRow("filter definition") << QString() << 4;
        for (const char *which : {"ATyp", "Raum", "Stil", "Loka"})
            QTest::newRow(which) << QString::fromLatin1(which) << 2;
    }
    void helpKeys()
    {
        QFETCH(QString, which);
        QFETCH(int, context);
        // The help viewer needs the help file in the program directory under this name.
        QVERIFY(QFile::copy(QStringLiteral(TOURBUCH_HELP_FILE), dir->file(QStringLiteral("Tourbuch.hlp"))));
        std::unique_ptr<QDialog> dlg;
        if (which.isEmpty())
            dlg = std::make_unique<TfrmFilter>();
        else
            dlg = makeSelection(which);
        QVERIFY(showActive(dlg.get()));
        QVERIFY(QApplication::focusWidget());

        press(Qt::Key_F1);
        auto *viewer = dlg->findChild<controls::HelpViewer *>();
        QVERIFY(viewer && viewer->isVisible());
        QCOMPARE(viewer->context(), context);
        // The viewer is closed and the dialog made active again, so that Alt+H is pressed on the
        // dialog and not on the viewer.
        viewer->close();
        QVERIFY(showActive(dlg.get()));
        press(Qt::Key_H, Qt::AltModifier);
        QTRY_VERIFY(viewer->isVisible()); // the button is pressed shortly after
        QVERIFY(dlg->isVisible());
        // Help neither closes the dialog nor sets a result.
        QCOMPARE(dlg->result(), 0);
        QVERIFY(controls::Modal::takeShown().isEmpty());
    }

    // Tab and Shift+Tab leave a list; the lists come first in their part.
    void tabLeavesTheLists_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("backwards");
        QTest::addColumn<QString>("to");
        QTest::newRow("left list, Tab") << "gridAll" << false << "pbSelOne";
        QTest::newRow("left list, Shift+Tab") << "gridAll" << true << "pbOk";
        QTest::newRow("right list, Tab") << "gridSel" << false << "pbHilfe";
        QTest::newRow("right list, Shift+Tab") << "gridSel" << true << "pbUnselOne";
        QTest::newRow("last move button, Tab") << "pbUnselOne" << false << "gridSel";
        QTest::newRow("Ok, Tab") << "pbOk" << false << "gridAll";
    }
    void tabLeavesTheLists()
    {
        QFETCH(QString, from);
        QFETCH(bool, backwards);
        QFETCH(QString, to);
        TfrmSetATyp dlg(nullptr);
        // Widgets are looked up by name, so each data row can name its start and target as
        // strings.
        const QHash<QString, QWidget *> controls{{QStringLiteral("gridAll"), child<controls::DbGrid>(dlg, "gridAll")},
                                                 {QStringLiteral("gridSel"), child<controls::DbGrid>(dlg, "gridSel")},
                                                 {QStringLiteral("pbSelOne"), child<QPushButton>(dlg, "pbSelOne")},
                                                 {QStringLiteral("pbUnselOne"), child<QPushButton>(dlg, "pbUnselOne")},
                                                 {QStringLiteral("pbHilfe"), child<QPushButton>(dlg, "pbHilfe")},
                                                 {QStringLiteral("pbOk"), child<QPushButton>(dlg, "pbOk")}};
        QVERIFY(showActive(&dlg));
        QCOMPARE(QApplication::focusWidget(),
                 static_cast<QWidget *>(child<controls::DbGrid>(dlg, "gridAll"))); // first the left list
        controls[from]->setFocus(Qt::TabFocusReason);
        if (backwards)
            press(Qt::Key_Backtab, Qt::ShiftModifier);
        else
            press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), controls[to]);
        QCOMPARE(chosen(QStringLiteral("ATYP")), (QList<int>{1, 3})); // nothing moved
    }

    // Enter on an entry or a double-click moves it to the other list, like the
    // single-move buttons; Enter on a focused move button presses that button.
    void enterAndDoubleClickMove_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("row");
        QTest::addColumn<QList<int>>("stored");
        QTest::newRow("left, Enter") << "left"
                                     << "Enter" << 0 << QList<int>{1, 2, 3};
        QTest::newRow("left, double-click") << "left"
                                            << "double-click" << 0 << QList<int>{1, 2, 3};
        // The right list holds ATYP 1 and 3. Moving row 0 leaves {3}, and moving row 1 leaves {1}.
        QTest::newRow("right, Enter") << "right"
                                      << "Enter" << 0 << QList<int>{3};
        QTest::newRow("right, Down and Enter") << "right"
                                               << "Enter" << 1 << QList<int>{1};
        QTest::newRow("right, double-click second") << "right"
                                                    << "double-click" << 1 << QList<int>{1};
        // Enter on ">" moves the current left entry, ATYP 2. Enter on "<" moves the current right
        // entry, ATYP 1.
        QTest::newRow("button >, Enter") << ">"
                                         << "Enter" << 0 << QList<int>{1, 2, 3};
        QTest::newRow("button <, Enter") << "<"
                                         << "Enter" << 0 << QList<int>{3};
    }
    void enterAndDoubleClickMove()
    {
        QFETCH(QString, list);
        QFETCH(QString, how);
        QFETCH(int, row);
        QFETCH(QList<int>, stored);
        TfrmSetATyp dlg(nullptr);
        QVERIFY(showActive(&dlg));
        // The "<" button works on the right list, so its current row is checked there.
        controls::DbGrid *grid = list == QLatin1String("right") || list == QLatin1String("<")
                                     ? child<controls::DbGrid>(dlg, "gridSel")
                                     : child<controls::DbGrid>(dlg, "gridAll");
        QWidget *target = list == QLatin1String(">")   ? static_cast<QWidget *>(child<QPushButton>(dlg, "pbSelOne"))
                          : list == QLatin1String("<") ? static_cast<QWidget *>(child<QPushButton>(dlg, "pbUnselOne"))
                                                       : grid;
        target->setFocus(Qt::TabFocusReason);
        if (how == QLatin1String("Enter")) {
            for (int i = 0; i < row; ++i)
                press(Qt::Key_Down);
            // Down steps the current row, which is the one Enter moves.
            QCOMPARE(grid->gridModel()->currentRow(), row);
            press(Qt::Key_Return);
        } else {
            // A click, then the second click of the double-click.
            const QRect cell = grid->visualRect(grid->model()->index(row, 0));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        }
        // Each way moves exactly one entry, and the move is written at once.
        QCOMPARE(chosen(QStringLiteral("ATYP")), stored);
        QVERIFY(dlg.Changed);
        QVERIFY(dlg.isVisible()); // "Ok" was not pressed
        QCOMPARE(dlg.result(), 0);
        QVERIFY(controls::Modal::takeShown().isEmpty());
    }

    // The whole choice by keyboard: down the left list, move, over to the
    // right list, move back, and Enter on "Ok".
    void keyboardOnlyChoice()
    {
        // LOKA 4 starts on the right and 1 to 3 on the left. This call writes the LOKA table,
        // which init left empty.
        fixture::categories(*dir, QStringLiteral("LOKA"), {{1, 0}, {2, 0}, {3, 0}, {4, 1}});
        TfrmSetLoka dlg(nullptr);
        QVERIFY(showActive(&dlg));
        press(Qt::Key_Down);
        press(Qt::Key_Return); // LOKA 2
        // After a move, the entry that followed in the left list becomes current.
        press(Qt::Key_Return); // LOKA 3, which followed it
        for (int i = 0; i < 5; ++i)
            press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(child<controls::DbGrid>(dlg, "gridSel")));
        press(Qt::Key_Return); // LOKA 3 goes back
        // LOKA 2 and 4 remain chosen.
        QCOMPARE(chosen(QStringLiteral("LOKA")), (QList<int>{2, 4}));
        press(Qt::Key_Tab);
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(child<QPushButton>(dlg, "pbOk")));
        press(Qt::Key_Return);
        QCOMPARE(dlg.result(), 1);
    }

    // In the definition dialog Enter on a focused button presses that button.
    void enterOnAFocusedButton_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("select address types") << "pbSetATyp";
        QTest::newRow("help") << "pbHilfe";
    }
    void enterOnAFocusedButton()
    {
        QFETCH(QString, button);
        QVERIFY(QFile::copy(QStringLiteral(TOURBUCH_HELP_FILE), dir->file(QStringLiteral("Tourbuch.hlp"))));
        Globals::Filter.allATyp = false;
        TfrmFilter dlg;
        QVERIFY(showActive(&dlg));
        // Without a change "Ok" would end with result 2 and no run. With the change, a wrongly
        // handled Enter would run the filter and mark address 0.
        child<QCheckBox>(dlg, "cbStilAlle")->click(); // a change, so "Ok" would run the filter
        QWidget *target = button == QLatin1String("pbHilfe")
                              ? static_cast<QWidget *>(child<QPushButton>(dlg, "pbHilfe"))
                              : static_cast<QWidget *>(child<QToolButton>(dlg, "pbSetATyp"));
        target->setFocus(Qt::TabFocusReason);
        // Closes the ATYP selection dialog opened by Enter and records its class name, so the test
        // does not block in its modal loop.
        ModalCloser closer;
        press(Qt::Key_Return);
        if (target == child<QPushButton>(dlg, "pbHilfe"))
            QVERIFY(dlg.findChild<controls::HelpViewer *>());
        else
            QCOMPARE(closer.closed, QStringList{QStringLiteral("TfrmSetATyp")});
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.result(), 0);
        QCOMPARE(markOf(0), 0); // no run
    }

    // Each dialog has its own caption, hint text, width and button position; the hints differ even
    // in the case of "Anzeigen".
    void textsOfTheFour_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hintUnselAll");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("buttonLeft");
        QTest::newRow("ATyp") << "ATyp"
                              << "Adresstypen wählen"
                              << "Alle Adresstypen in die Auswahl \"Nicht anzeigen\"" << 494 << 209;
        QTest::newRow("Raum") << "Raum"
                              << "Großräume wählen"
                              << "Alle Großräume in die Auswahl \"Nicht Anzeigen\"" << 494 << 210;
        QTest::newRow("Stil") << "Stil"
                              << "Stilrichtungen wählen"
                              << "Alle Stilrichtungen in die Auswahl \"Nicht Anzeigen\"" << 494 << 209;
        QTest::newRow("Loka") << "Loka"
                              << "Lokaltypen wählen"
                              << "Alle Lokaltypen in die Auswahl \"Nicht Anzeigen\"" << 500 << 212;
    }

    void textsOfTheFour()
    {
        QFETCH(QString, which);
        QFETCH(QString, caption);
        QFETCH(QString, hintUnselAll);
        QFETCH(int, width);
        QFETCH(int, buttonLeft);
        // Each dialog is checked without showing it, as it was built.
        const std::unique_ptr<CategoryDialog> dlg = makeSelection(which);
        QCOMPARE(dlg->windowTitle(), caption);
        QCOMPARE(child<QPushButton>(dlg, "pbUnselAll")->toolTip(), hintUnselAll);
        QCOMPARE(dlg->width(), width);
        QCOMPARE(child<QPushButton>(dlg, "pbSelOne")->x(), buttonLeft);
    }
};

QTEST_MAIN(TestFilterDialogs)
#include "tst_filterdialogs.moc"
