// The main window over real table files in a temporary program directory,
// with real widgets on the offscreen platform.

#include "Child.h"
#include "KeyboardFocus.h"
#include "ModalCloser.h"
#include "ProgramStart.h"
#include "TableRows.h"
#include "TempProgramDir.h"
#include "app/Globals.h"
#include "controls/DbGrid.h"
#include "controls/HelpViewer.h"
#include "controls/Lamp.h"
#include "controls/Modal.h"
#include "data/DataSource.h"
#include "data/Table.h"
#include "detail/Info.h"
#include "filter/Filter.h"
#include "mainwin/SplitControl.h"
#include "mainwin/TourbuchMain.h"
#include "richtext/DbRichText.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <memory>

namespace {

// Six addresses in name order. In the filter: 1, 3, 4.
// Related records: 0 a studio, 1 a band, 2 only a label, the rest none.
struct Address {
    // sel 1 puts the address in the filter view. stud, band and labe are passed to address() as
    // its related-record values.
    const char *name;
    int sel, stud, band, labe;
};
const Address Addresses[] = {
    {"Alte Mälzerei", 0, 1, 0, 0}, {"Bahnhof", 1, 0, 2, 0},  {"Club Ö", 0, 0, 0, 3},
    {"Ölmühle", 1, 0, 0, 0},       {"Straße 1", 1, 0, 0, 0}, {"Zelt", 0, 0, 0, 0},
};
// Must equal the number of entries in Addresses.
constexpr int AddressCount = 6;

// Returns -1 when the table has no current row, as in an empty filtered view; otherwise the
// address id.
int currentId(TfrmMain &w)
{
    if (w.tblAdre().currentRowId() == 0)
        return -1;
    return w.tblAdre().fieldByName(QStringLiteral("ADRE_ID")).asInteger();
}

// The control a row of a key table puts the focus in.
QWidget *control(TfrmMain &w, const QString &which)
{
    // Any name other than the three below gives the notes button, which is how "button" is mapped.
    if (which == QLatin1String("list"))
        return child<controls::DbGrid>(w, "gridAdre");
    if (which == QLatin1String("go-to field"))
        return child<QLineEdit>(w, "editGotoKey");
    if (which == QLatin1String("description"))
        return child<richtext::DbRichText>(w, "DBWPRichTextMain");
    return child<QPushButton>(w, "pbNotizen");
}

// Builds the mouse event by hand and sends it synchronously, so that button, held buttons and
// modifiers can be combined freely, double-click included. The global position is mapped from the
// target.
void sendMouse(QWidget *target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, buttons, modifiers);
    QApplication::sendEvent(target, &event);
}

} // namespace

// init writes the six addresses into a fresh program directory for every test: ids 0 to 5,
// references 5000 + id, and description "Text id". cleanup restores any leftover override cursor
// and drops the directory.
class TestMainWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TempProgramDir> dir;

    std::unique_ptr<TfrmMain> makeWindow(bool show = true)
    {
        auto w = std::make_unique<TfrmMain>();
        if (show) {
            w->show();
            // Lets layout and the first focus settle before the test reads geometry or focus.
            QApplication::processEvents();
        }
        return w;
    }
    void setSelection(const QList<int> &selected)
    {
        // First clears the mark on every address, then sets it for each listed id, so an empty
        // list leaves the filter view empty.
        QStringList sql{QStringLiteral("UPDATE ADRE SET ADRE_SEL = 0")};
        for (int id : selected)
            sql << QStringLiteral("UPDATE ADRE SET ADRE_SEL = 1 WHERE ADRE_ID = %1").arg(id);
        dir->exec(QStringLiteral("ADRE"), sql);
    }

private slots:
    void initTestCase() { controls::Modal::setTestMode(true); }

    void init()
    {
        dir = emptyProgramDir();
        TableRows adre(QStringLiteral("ADRE"));
        for (int i = 0; i < AddressCount; ++i) {
            const Address &a = Addresses[i];
            adre.add(address(i, 5000 + i, QString::fromUtf8(a.name), a.sel, QStringLiteral("Text %1").arg(i), a.stud,
                             a.band, a.labe));
        }
        adre.writeTo(*dir);
        // Discards message boxes recorded while the tables were written.
        controls::Modal::takeShown();
    }
    void cleanup()
    {
        // A wait cursor left by one test would break the nullptr cursor checks of the next.
        QApplication::restoreOverrideCursor();
        dir.reset();
    }

    void firstStartWithoutSettings()
    {
        // Without a settings file the window opens with its fixed default geometry, a 200 wide
        // list and the filter off. The focus is in the go-to field, the first address is current,
        // and all six rows are listed.
        QVERIFY(!QFile::exists(Globals::settingsFileName()));
        auto w = makeWindow();
        QCOMPARE(w->windowTitle(), QStringLiteral("JOX - Live-Veranstalter \"Orbenland\" 5.0"));
        QCOMPARE(w->frameGeometry().topLeft(), QPoint(12, 9));
        QCOMPARE(w->frameGeometry().size(), QSize(634, 342));
        QCOMPARE(child<QWidget>(w, "pnlLinks")->width(), 200);
        QCOMPARE(Globals::AddressTotal, AddressCount);
        QCOMPARE(child<QLabel>(w, "lblAnzahl")->text(), QStringLiteral("Alle 6"));
        QVERIFY(child<controls::Lamp>(w, "imgFilterOff")->isVisibleTo(w.get()));
        QVERIFY(!child<controls::Lamp>(w, "imgFilterOn")->isVisibleTo(w.get()));
        QVERIFY(child<QToolButton>(w, "pbFilterOff")->isChecked());
        QVERIFY(child<QAction>(w, "mnpFilterOff")->isChecked());
        QVERIFY(!child<QAction>(w, "mnpFilterOn")->isChecked());
        QCOMPARE(w->focusWidget(), static_cast<QWidget *>(child<QLineEdit>(w, "editGotoKey")));
        QCOMPARE(currentId(*w), 0);
        QCOMPARE(child<controls::DbGrid>(w, "gridAdre")->model()->rowCount(), AddressCount);
        QCOMPARE(w->ButtonRowWidth(), 406);
        // The button row is centred on the panel, hidden buttons keep their place.
        QCOMPARE(child<QPushButton>(w, "pbNotizen")->x(), child<QPushButton>(w, "pbInfos")->x() + 76);
        QCOMPARE(child<QPushButton>(w, "pbHilfe")->x(), child<QPushButton>(w, "pbDrucken")->x() + 86);
        // The go-to field reaches the right edge of its panel.
        QCOMPARE(child<QLineEdit>(w, "editGotoKey")->geometry().right(), child<QWidget>(w, "pnlFilter")->width() - 1);
    }

    void controlsAndMenus()
    {
        auto w = makeWindow();
        QCOMPARE(child<QGroupBox>(w, "gbFilter")->title(), QStringLiteral(" Filter "));
        QCOMPARE(child<QToolButton>(w, "pbFilterDef")->text(), QStringLiteral("Ändern"));
        QCOMPARE(child<QAction>(w, "mnpFilter")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
        QCOMPARE(child<QAction>(w, "mnpFilterOn")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
        QCOMPARE(child<QAction>(w, "mnpFilterOff")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
        QCOMPARE(child<QAction>(w, "mnpDrucken")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
        QCOMPARE(child<QAction>(w, "mnpBeenden")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));
        QCOMPARE(child<QAction>(w, "mnpRaender")->text(), QStringLiteral("Ränder"));
        QCOMPARE(child<QAction>(w, "mnpInfo")->text(), QStringLiteral("&Info"));
        // Tab visits exactly these, in this order.
        QList<QWidget *> order;
        QWidget *from = child<controls::DbGrid>(w, "gridAdre");
        // Collects six widgets, starting at the grid and following the focus chain. Widgets
        // without TabFocus in their policy are skipped, so only those that Tab reaches are
        // counted.
        for (int i = 0; i < 6; ++i) {
            order << from;
            from = from->nextInFocusChain();
            while (from->focusPolicy() & Qt::TabFocus ? false : true)
                from = from->nextInFocusChain();
        }
        const QList<QWidget *> expected{child<controls::DbGrid>(w, "gridAdre"),
                                        child<QLineEdit>(w, "editGotoKey"),
                                        child<richtext::DbRichText>(w, "DBWPRichTextMain"),
                                        child<QPushButton>(w, "pbNotizen"),
                                        child<QPushButton>(w, "pbHilfe"),
                                        child<QPushButton>(w, "pbEnde")};
        QCOMPARE(order, expected);
        // Infos and Drucken are left out of the Tab order; the filter button takes no focus at
        // all.
        QCOMPARE(child<QPushButton>(w, "pbInfos")->focusPolicy() & Qt::TabFocus, 0);
        QCOMPARE(child<QPushButton>(w, "pbDrucken")->focusPolicy() & Qt::TabFocus, 0);
        QCOMPARE(child<QToolButton>(w, "pbFilterOn")->focusPolicy(), Qt::NoFocus);
    }

    void buttonsFollowTheAddress_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("emptyFilteredView");
        QTest::addColumn<bool>("infos");
        QTest::addColumn<bool>("notes");
        // Per Addresses: ids 0, 1 and 2 have a related record, so Infos shows. Id 4 has none, so
        // only Notizen and Drucken show. An empty view shows none of them.
        QTest::newRow("studio") << 0 << false << true << true;
        QTest::newRow("band") << 1 << false << true << true;
        QTest::newRow("only a label") << 2 << false << true << true;
        QTest::newRow("none") << 4 << false << false << true;
        QTest::newRow("empty filtered view") << 0 << true << false << false;
    }
    void buttonsFollowTheAddress()
    {
        QFETCH(int, id);
        QFETCH(bool, emptyFilteredView);
        QFETCH(bool, infos);
        QFETCH(bool, notes);
        if (emptyFilteredView)
            setSelection({});
        auto w = makeWindow();
        // The windows following the current address hear of every move.
        QSignalSpy notesShown(w.get(), &TfrmMain::currentAddressChanged);
        // Id 0 starts from 5 and every other case from 0, so the later move always changes the
        // current address.
        w->tblAdre().findKey({id == 0 ? 5 : 0}); // start elsewhere
        // Only moves after the starting position are counted.
        notesShown.clear();
        if (emptyFilteredView)
            w->pbFilterOnClick();
        else
            QVERIFY(w->tblAdre().findKey({id}));
        QCOMPARE(child<QPushButton>(w, "pbInfos")->isVisibleTo(w.get()), infos);
        QCOMPARE(child<QPushButton>(w, "pbNotizen")->isVisibleTo(w.get()), notes);
        QCOMPARE(child<QPushButton>(w, "pbDrucken")->isVisibleTo(w.get()), notes);
        QVERIFY(!notesShown.isEmpty());
        // The signal carries the reference, 5000 + id as init writes it, or 0 when the view is
        // empty.
        QCOMPARE(notesShown.last().first().toInt(), emptyFilteredView ? 0 : 5000 + id);
    }

    void gotoSearch_data()
    {
        QTest::addColumn<bool>("filterOn");
        QTest::addColumn<int>("startId");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("expectedId"); // -1: no current address
        // In German order the names run Alte Mälzerei, Bahnhof, Club Ö, Ölmühle, Straße 1, Zelt.
        // "p" comes after Ölmühle, so it lands on Straße 1, id 4. In the view 1, 3, 4 with key
        // "c", the first name not before "c" is Ölmühle, id 3.
        QTest::newRow("empty key, all") << false << 4 << QString() << 0;
        QTest::newRow("empty key, filter") << true << 4 << QString() << 1;
        QTest::newRow("small letters") << false << 0 << QStringLiteral("bahn") << 1;
        QTest::newRow("capitals") << false << 0 << QStringLiteral("BAHN") << 1;
        QTest::newRow("umlaut small") << false << 5 << QStringLiteral("ölm") << 3;
        QTest::newRow("umlaut capital") << false << 0 << QStringLiteral("ÖLM") << 3;
        QTest::newRow("between names") << false << 0 << QStringLiteral("p") << 4;
        QTest::newRow("before every name") << false << 3 << QStringLiteral("A") << 0;
        QTest::newRow("equal to the first name") << false << 4 << QStringLiteral("alte mälzerei") << 0;
        QTest::newRow("after every name") << false << 0 << QStringLiteral("zz") << 5;
        QTest::newRow("filter: before every name") << true << 4 << QStringLiteral("A") << 1;
        QTest::newRow("filter: after every name") << true << 1 << QStringLiteral("zz") << 4;
        QTest::newRow("filter: walk back") << true << 4 << QStringLiteral("c") << 3;
        QTest::newRow("filter: walk on") << true << 1 << QStringLiteral("s") << 4;
        QTest::newRow("filter: own result again") << true << 3 << QStringLiteral("c") << 3;
        QTest::newRow("filter: empty view") << true << -1 << QStringLiteral("x") << -1;
    }
    void gotoSearch()
    {
        QFETCH(bool, filterOn);
        QFETCH(int, startId);
        QFETCH(QString, key);
        QFETCH(int, expectedId);
        // The empty-view case needs a filter with nothing in it.
        if (startId < 0)
            setSelection({});
        auto w = makeWindow();
        if (filterOn)
            w->pbFilterOnClick();
        if (startId >= 0)
            QVERIFY(w->tblAdre().findKey(filterOn ? QVariantList{1, startId} : QVariantList{startId}));
        // The count is taken before the search, to show that the grid did not fetch its names
        // again.
        const int fetches = child<controls::DbGrid>(w, "gridAdre")->gridModel()->fetchCount();
        int notifications = 0;
        connect(child<data::DataSource>(w, "dsAdre"), &data::DataSource::dataChange, w.get(), [&] { ++notifications; });

        child<QLineEdit>(w, "editGotoKey")->setText(key);
        // The timer's slot is called directly instead of waiting for the timer.
        w->Timer1Timer();
        QCOMPARE(currentId(*w), expectedId);
        // After any search: not busy, timer stopped, controls enabled again, no wait cursor.
        QVERIFY(!w->GotoBusy());
        QVERIFY(!child<QTimer>(w, "Timer1")->isActive());
        QVERIFY(!w->tblAdre().controlsDisabled());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        // The list shows the record reached; its names were not fetched again.
        QCOMPARE(child<controls::DbGrid>(w, "gridAdre")->gridModel()->fetchCount(), fetches);
        if (expectedId >= 0) {
            // The grid's current row is the model's current row, and that row's id is the table's
            // current record.
            QCOMPARE(child<controls::DbGrid>(w, "gridAdre")->currentIndex().row(),
                     child<controls::DbGrid>(w, "gridAdre")->gridModel()->currentRow());
            QCOMPARE(child<controls::DbGrid>(w, "gridAdre")
                         ->gridModel()
                         ->rowIdAt(child<controls::DbGrid>(w, "gridAdre")->currentIndex().row()),
                     w->tblAdre().currentRowId());
        }
        // Detached during the search: one notification, for the record reached.
        QVERIFY(notifications <= 1);
    }

    // Every key release restarts the timer, even Shift, which leaves the text unchanged. The
    // search for "st" runs once, after the burst, and lands on Straße 1, id 4.
    void keyReleasesRestartTheTimerOnce()
    {
        auto w = makeWindow();
        QTest::keyClick(child<QLineEdit>(w, "editGotoKey"), Qt::Key_S);
        QVERIFY(child<QTimer>(w, "Timer1")->isActive());
        QTest::keyClick(child<QLineEdit>(w, "editGotoKey"), Qt::Key_T);
        QTest::keyClick(child<QLineEdit>(w, "editGotoKey"), Qt::Key_Shift); // no change of the text restarts it too
        QVERIFY(child<QTimer>(w, "Timer1")->isActive());
        QCOMPARE(currentId(*w), 0); // nothing searched yet
        QTRY_COMPARE(currentId(*w), 4);
        QVERIFY(!child<QTimer>(w, "Timer1")->isActive()); // one search per burst
    }

    void keyReleaseWhileBusyIsIgnored()
    {
        auto w = makeWindow();
        bool sawBusy = false;
        bool timerArmed = true;
        // A window following the current address gets the one notification
        // while the search still runs.
        connect(child<data::DataSource>(w, "dsAdre"), &data::DataSource::dataChange, w.get(), [&] {
            if (!w->GotoBusy())
                return;
            sawBusy = true;
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QApplication::sendEvent(child<QLineEdit>(w, "editGotoKey"), &release);
            timerArmed = child<QTimer>(w, "Timer1")->isActive();
        });
        child<QLineEdit>(w, "editGotoKey")->setText(QStringLiteral("zelt"));
        w->Timer1Timer();
        QVERIFY(sawBusy);
        QVERIFY(!timerArmed);
        QVERIFY(!child<QTimer>(w, "Timer1")->isActive());
        // "zelt" lands on the last address, id 5.
        QCOMPARE(currentId(*w), 5);
    }

    // From "Ändern" through the definition dialog and the run to the
    // filtered list and its count; the close box changes nothing.
    void defineFilter_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("OK after a change") << true;
        QTest::newRow("close box") << false;
    }
    void defineFilter()
    {
        QFETCH(bool, confirm);
        // Two address types. Ids 0, 2 and 5 get type 1 and the rest get type 2, so either type
        // alone gives 3 of 6.
        TableRows(QStringLiteral("ATYP"))
            .add(category(QStringLiteral("ATYP"), 1, QStringLiteral("Veranstalter"), 1))
            .add(category(QStringLiteral("ATYP"), 2, QStringLiteral("Medien"), 0))
            .writeTo(*dir);
        dir->exec(QStringLiteral("ADRE"), {QStringLiteral("UPDATE ADRE SET ADRE_TYP = 2"),
                                           QStringLiteral("UPDATE ADRE SET ADRE_TYP = 1 WHERE ADRE_ID IN (0, 2, 5)")});
        auto w = makeWindow();
        // Runs once the dialog's modal loop has started, because the click below does not return
        // until the dialog closes.
        QTimer::singleShot(0, this, [confirm] {
            auto *dlg = qobject_cast<TfrmFilter *>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            child<QCheckBox>(dlg, "cbATypAlle")->click(); // one of two types chosen: a restriction
            if (confirm)
                child<QPushButton>(dlg, "pbOk")->click();
            else
                dlg->close();
        });
        // Returns only after the timer's lambda has closed the dialog.
        child<QToolButton>(w, "pbFilterDef")->click();
        if (confirm) {
            QVERIFY(child<QToolButton>(w, "pbFilterOn")->isChecked());
            QVERIFY(child<QAction>(w, "mnpFilterOn")->isChecked());
            QCOMPARE(child<QLabel>(w, "lblAnzahl")->text(), QStringLiteral("3 von 6"));
            QCOMPARE(child<controls::DbGrid>(w, "gridAdre")->model()->rowCount(), 3);
            QCOMPARE(currentId(*w), 0);
        } else {
            QVERIFY(child<QToolButton>(w, "pbFilterOff")->isChecked());
            QCOMPARE(child<QLabel>(w, "lblAnzahl")->text(), QStringLiteral("Alle 6"));
            QCOMPARE(child<controls::DbGrid>(w, "gridAdre")->model()->rowCount(), AddressCount);
        }
    }

    void filterSwitching_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("startId");
        QTest::addColumn<int>("idWhenOn"); // -1: empty view
        QTest::addColumn<QString>("countWhenOn");
        QTest::addColumn<int>("idWhenOffAgain");
        // When the start address is not in the filter, the first address of the view becomes
        // current: start 2 gives 1, and 1 stays current with the filter off again. An empty view
        // gives -1, "0 von 6", and then id 0 once the filter is off.
        QTest::newRow("current passed") << QList<int>{1, 3, 4} << 3 << 3 << QStringLiteral("3 von 6") << 3;
        QTest::newRow("current did not pass") << QList<int>{1, 3, 4} << 2 << 1 << QStringLiteral("3 von 6") << 1;
        QTest::newRow("nothing passed") << QList<int>{} << 4 << -1 << QStringLiteral("0 von 6") << 0;
        QTest::newRow("everything passed") << QList<int>{0, 1, 2, 3, 4, 5} << 5 << 5 << QStringLiteral("6 von 6") << 5;
    }
    void filterSwitching()
    {
        QFETCH(QList<int>, selected);
        QFETCH(int, startId);
        QFETCH(int, idWhenOn);
        QFETCH(QString, countWhenOn);
        QFETCH(int, idWhenOffAgain);
        setSelection(selected);
        auto w = makeWindow();
        QVERIFY(w->tblAdre().findKey({startId}));

        child<QToolButton>(w, "pbFilterOn")->click();
        QVERIFY(w->filterOn());
        QVERIFY(child<QToolButton>(w, "pbFilterOn")->isChecked() && !child<QToolButton>(w, "pbFilterOff")->isChecked());
        QVERIFY(child<QAction>(w, "mnpFilterOn")->isChecked() && !child<QAction>(w, "mnpFilterOff")->isChecked());
        QVERIFY(child<controls::Lamp>(w, "imgFilterOn")->isVisibleTo(w.get())
                && !child<controls::Lamp>(w, "imgFilterOff")->isVisibleTo(w.get()));
        QCOMPARE(child<QLabel>(w, "lblAnzahl")->text(), countWhenOn);
        QCOMPARE(currentId(*w), idWhenOn);
        // Switching the filter changes the index: AD_SEL when on, AD_ID when off.
        QCOMPARE(w->tblAdre().indexName(), QStringLiteral("AD_SEL"));
        QCOMPARE(child<controls::DbGrid>(w, "gridAdre")->model()->rowCount(), int(selected.size()));
        // The focus returns to the go-to field after switching.
        QCOMPARE(w->focusWidget(), static_cast<QWidget *>(child<QLineEdit>(w, "editGotoKey")));
        QCOMPARE(QApplication::overrideCursor(), nullptr);

        child<QToolButton>(w, "pbFilterOff")->click();
        QVERIFY(!w->filterOn() && child<QToolButton>(w, "pbFilterOff")->isChecked());
        QVERIFY(child<QAction>(w, "mnpFilterOff")->isChecked() && !child<QAction>(w, "mnpFilterOn")->isChecked());
        QVERIFY(!child<controls::Lamp>(w, "imgFilterOn")->isVisibleTo(w.get())
                && child<controls::Lamp>(w, "imgFilterOff")->isVisibleTo(w.get()));
        QCOMPARE(child<QLabel>(w, "lblAnzahl")->text(), QStringLiteral("Alle 6"));
        QCOMPARE(currentId(*w), idWhenOffAgain);
        QCOMPARE(w->tblAdre().indexName(), QStringLiteral("AD_ID"));
        QCOMPARE(child<controls::DbGrid>(w, "gridAdre")->model()->rowCount(), AddressCount);
    }

    void clickOnTheDownButtonReapplies()
    {
        auto w = makeWindow();
        child<QAction>(w, "mnpFilterOn")->trigger();
        QCOMPARE(child<QLabel>(w, "lblAnzahl")->text(), QStringLiteral("3 von 6"));
        // A new filter run (another cursor) marks one more address.
        setSelection({1, 3, 4, 5});
        child<QAction>(w, "mnpFilterOn")->trigger(); // the menu does nothing when the filter is on
        QCOMPARE(child<QLabel>(w, "lblAnzahl")->text(), QStringLiteral("3 von 6"));
        child<QToolButton>(w, "pbFilterOn")->click(); // the button already down re-applies and recounts
        QVERIFY(child<QToolButton>(w, "pbFilterOn")->isChecked());
        QCOMPARE(child<QLabel>(w, "lblAnzahl")->text(), QStringLiteral("4 von 6"));
        QCOMPARE(child<controls::DbGrid>(w, "gridAdre")->model()->rowCount(), 4);
        child<QAction>(w, "mnpFilterOff")->trigger();
        QVERIFY(child<QToolButton>(w, "pbFilterOff")->isChecked());
        // Clicking the Aus button when the filter is already off keeps it checked and the count
        // unchanged.
        child<QToolButton>(w, "pbFilterOff")->click();
        QVERIFY(child<QToolButton>(w, "pbFilterOff")->isChecked());
        QCOMPARE(child<QLabel>(w, "lblAnzahl")->text(), QStringLiteral("Alle 6"));
    }

    // A long list reads the row ids of its view once and the names of the rows
    // it shows, a block at a time; scrolling back reads nothing again.
    void listReadsWhatItShows()
    {
        TableRows adre(QStringLiteral("ADRE"));
        // Ids 6 to 999 named Zz0006 to Zz0999 sort after Zelt, which gives 1000 rows in id order.
        for (int i = AddressCount; i < 1000; ++i)
            adre.add(address(i, 5000 + i, QStringLiteral("Zz%1").arg(i, 4, 10, QLatin1Char('0'))));
        adre.writeTo(*dir);
        auto w = makeWindow();
        controls::DbGridModel *model = child<controls::DbGrid>(w, "gridAdre")->gridModel();
        const int fetches = model->fetchCount();
        QCOMPARE(model->rowCount(), 1000);
        // Opening reads one block. Scrolling to the bottom reads a second, and scrolling back to
        // the top reads none, so the count stays at 2.
        QCOMPARE(model->blocksRead(), 1);
        child<controls::DbGrid>(w, "gridAdre")->scrollToBottom();
        QApplication::processEvents();
        child<controls::DbGrid>(w, "gridAdre")->scrollToTop();
        QApplication::processEvents();
        QCOMPARE(model->blocksRead(), 2);
        QCOMPARE(model->data(model->index(999, 0), Qt::DisplayRole).toString(), QStringLiteral("Zz0999"));
        QCOMPARE(model->data(model->index(500, 0), Qt::DisplayRole).toString(), QStringLiteral("Zz0500"));
        // Row data comes from the blocks read, without further fetches.
        QCOMPARE(model->fetchCount(), fetches);
        QVERIFY(w->tblAdre().findKey({640}));
        // With ids equal to rows, id 640 is row 640.
        QCOMPARE(child<controls::DbGrid>(w, "gridAdre")->currentIndex().row(), 640);
    }

    void listAndTableFollowEachOther()
    {
        auto w = makeWindow();
        auto *grid = child<controls::DbGrid>(w, "gridAdre");
        // Setting the grid row moves the table, and moving the table moves the grid.
        grid->setCurrentIndex(grid->model()->index(3, 0));
        QCOMPARE(currentId(*w), 3);
        QVERIFY(w->tblAdre().findKey({5}));
        QCOMPARE(grid->currentIndex().row(), 5);
        // Only the current row's header shows the marker; the other rows' headers are empty.
        QCOMPARE(grid->model()->headerData(5, Qt::Vertical).toString(), QStringLiteral("\u25B6"));
        QCOMPARE(grid->model()->headerData(3, Qt::Vertical).toString(), QString());
        QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
        QCOMPARE(grid->model()->data(grid->model()->index(2, 0)).toString(), QStringLiteral("Club Ö"));
        // The list is read-only.
        QVERIFY(!(grid->model()->flags(grid->model()->index(2, 0)) & Qt::ItemIsEditable));
    }

    void resizeSnapsBackAndLimitsSize()
    {
        Globals::WriteSettingInt(QStringLiteral("HAUPTFENSTER"), QStringLiteral("Breite Verzeichnis"), 300);
        auto w = makeWindow();
        QCOMPARE(child<QWidget>(w, "pnlLinks")->width(), 300);
        w->resize(900, 400); // room enough: the list stays
        QCOMPARE(child<QWidget>(w, "pnlLinks")->width(), 300);
        // At 650 wide a 300 list leaves 345 for the right side, less than the button row's 406, so
        // the list falls back to 200.
        w->resize(650, 400); // right side 345 < 406: back to 200
        QCOMPARE(child<QWidget>(w, "pnlLinks")->width(), 200);

        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        const int menu = w->menuBar()->sizeHint().height();
        // The minimum width is 5 + 406 + 200 = 611 and the minimum height adds 2 + 141 + 94 = 237
        // to the menu bar, so a resize to 300 by 100 is raised to 611 by menu + 237.
        QCOMPARE(w->minimumSize(), QSize(5 + 406 + 200, menu + 2 + 141 + 94));
        w->resize(300, 100);
        QCOMPARE(w->size(), QSize(611, menu + 237));
        // Only while active.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // Once another window is active the minimum is lifted to 0 by 0.
        QCOMPARE(w->minimumSize(), QSize(0, 0));
    }

    void narrowStoredListIsLeftAlone()
    {
        Globals::WriteSettingInt(QStringLiteral("HAUPTFENSTER"), QStringLiteral("Breite Verzeichnis"), 150);
        auto w = makeWindow();
        QCOMPARE(child<QWidget>(w, "pnlLinks")->width(), 150);
        w->resize(620, 400);
        // A stored width below 200 survives a resize.
        QCOMPARE(child<QWidget>(w, "pnlLinks")->width(), 150);
        // The next drag ends with at least 200.
        sendMouse(child<QFrame>(w, "pnlHSplit"), QEvent::MouseButtonPress, QPoint(2, 20), Qt::LeftButton,
                  Qt::LeftButton);
        sendMouse(child<QFrame>(w, "pnlHSplit"), QEvent::MouseButtonRelease, QPoint(2, 20), Qt::LeftButton,
                  Qt::NoButton);
        QCOMPARE(child<QWidget>(w, "pnlLinks")->width(), 200);
    }

    void splitter_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<int>("releaseAt"); // from the left edge of the list; -1: no move
        QTest::addColumn<int>("expectedWidth");
        QTest::addColumn<bool>("drags");
        // Only a plain left press starts a drag. Right button, Shift, Ctrl and double-click leave
        // the stored 240. A drag without a move keeps 240, a release at 120 is raised to 200, and
        // a release at 350 gives 350.
        QTest::newRow("right button") << int(Qt::RightButton) << 0 << false << 350 << 240 << false;
        QTest::newRow("left with Shift") << int(Qt::LeftButton) << int(Qt::ShiftModifier) << false << 350 << 240
                                         << false;
        QTest::newRow("left with Ctrl") << int(Qt::LeftButton) << int(Qt::ControlModifier) << false << 350 << 240
                                        << false;
        QTest::newRow("double-click") << int(Qt::LeftButton) << 0 << true << 350 << 240 << false;
        QTest::newRow("no move") << int(Qt::LeftButton) << 0 << false << -1 << 240 << true;
        QTest::newRow("release at 120") << int(Qt::LeftButton) << 0 << false << 120 << 200 << true;
        QTest::newRow("release at 350") << int(Qt::LeftButton) << 0 << false << 350 << 350 << true;
    }
    void splitter()
    {
        QFETCH(int, button);
        QFETCH(int, modifiers);
        QFETCH(bool, doubleClick);
        QFETCH(int, releaseAt);
        QFETCH(int, expectedWidth);
        QFETCH(bool, drags);
        Globals::WriteSettingInt(QStringLiteral("HAUPTFENSTER"), QStringLiteral("Breite Verzeichnis"), 240);
        auto w = makeWindow();
        w->resize(900, 400);
        QWidget *bar = child<QFrame>(w, "pnlHSplit");
        const auto b = Qt::MouseButton(button);
        sendMouse(bar, doubleClick ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, QPoint(2, 30), b, b,
                  Qt::KeyboardModifiers(modifiers));
        QCOMPARE(w->Splitter().IsTracking(), drags);
        QCOMPARE(w->Splitter().guide() != nullptr, drags);
        if (releaseAt >= 0) {
            // In the bar's coordinates; the release itself lands elsewhere.
            const int x = releaseAt - (bar->x() - child<QWidget>(w, "pnlLinks")->x());
            sendMouse(bar, QEvent::MouseMove, QPoint(x, 40), Qt::NoButton, b, Qt::KeyboardModifiers(modifiers));
            if (drags) {
                QWidget *guide = w->Splitter().guide();
                QVERIFY(guide);
                // Over the list side and the bar's whole height.
                const QPoint inForm = child<QWidget>(w, "pnlLinks")->mapTo(w.get(), QPoint(releaseAt, 0));
                // The guide's centre is within one pixel of the target, it is as high as the bar,
                // and it overlaps the grid unless the target lies past the list's width.
                QVERIFY(qAbs(guide->geometry().center().x() - inForm.x()) <= 1);
                QCOMPARE(guide->height(), bar->height());
                QVERIFY(guide->geometry().intersects(
                            QRect(child<controls::DbGrid>(w, "gridAdre")->mapTo(w.get(), QPoint(0, 0)),
                                  child<controls::DbGrid>(w, "gridAdre")->size()))
                        || releaseAt > child<QWidget>(w, "pnlLinks")->width());
            } else {
                QCOMPARE(w->Splitter().guide(), nullptr);
            }
        }
        // The release is sent at x 600; the width follows the last move, not the release point.
        sendMouse(bar, QEvent::MouseButtonRelease, QPoint(600, 40), b, Qt::NoButton);
        QVERIFY(!w->Splitter().IsTracking());
        QCOMPARE(w->Splitter().guide(), nullptr); // no trace left
        QApplication::processEvents();
        QCOMPARE(child<QWidget>(w, "pnlLinks")->width(), expectedWidth);
        // The width outlasts the run.
        w->hide();
        QCOMPARE(Globals::ReadSettingInt(QStringLiteral("HAUPTFENSTER"), QStringLiteral("Breite Verzeichnis"), 0),
                 expectedWidth);
    }

    void aboutShowsTheWholeDatabase()
    {
        auto w = makeWindow();
        // With the filter on the view holds 3, yet the info window counts all 6.
        w->pbFilterOnClick();
        QCOMPARE(child<QLabel>(w, "lblAnzahl")->text(), QStringLiteral("3 von 6"));
        TfrmInfo info(w.get());
        info.show();
        QCOMPARE(info.windowTitle(), QStringLiteral("Info"));
        // The credits follow the counts without an empty band between.
        QCOMPARE(info.size(), QSize(436, 351));
        QVERIFY(child<QWidget>(info, "GroupBox1")->y() - child<QLabel>(info, "lblBestand")->geometry().bottom() < 20);
        QCOMPARE(child<QLabel>(info, "lblBestand")->text(), QStringLiteral("Aktueller Bestand: 6 Adressen"));
        QCOMPARE(child<QLabel>(info, "lblVersion")->text(), QStringLiteral("Version 5.0 (09.11.2001)"));
        QVERIFY(child<QPushButton>(info, "BitBtn1")->isDefault());
        child<QPushButton>(info, "BitBtn1")->click();
        QCOMPARE(info.result(), int(QDialog::Accepted));
    }

    void aboutNumberHasNoSeparator()
    {
        // The total is set directly, so the label can be checked without 1234 real addresses.
        Globals::AddressTotal = 1234;
        TfrmInfo info;
        info.show();
        QCOMPARE(child<QLabel>(info, "lblBestand")->text(), QStringLiteral("Aktueller Bestand: 1234 Adressen"));
    }

    void descriptionEditsAreStored_data()
    {
        QTest::addColumn<bool>("leaveRecord");
        QTest::newRow("stored when another address becomes current") << true;
        QTest::newRow("still pending at the end: stored too") << false;
    }
    void descriptionEditsAreStored()
    {
        QFETCH(bool, leaveRecord);
        {
            auto w = makeWindow();
            QVERIFY(w->tblAdre().findKey({2}));
            auto *pane = child<richtext::DbRichText>(w, "DBWPRichTextMain");
            pane->moveCursor(QTextCursor::End);
            QTest::keyClicks(pane, QStringLiteral(" neu"));
            // Typing puts the table in Edit state. Moving to the next address posts the change;
            // otherwise the window's destruction at the end of the block has to store it.
            QVERIFY(w->tblAdre().state() == data::TableState::Edit);
            if (leaveRecord) {
                w->tblAdre().next();
                QVERIFY(w->tblAdre().state() == data::TableState::Browse);
            }
        } // the program ends
        // A separate table opened after the window is gone reads what reached the file. The memo
        // is parsed as rich text, so its plain text can be compared.
        data::Table check;
        check.setTableName(QStringLiteral("ADRE"));
        check.open();
        check.setIndexName(QStringLiteral("AD_ID"));
        QVERIFY(check.findKey({2}));
        richtext::RichTextEditor reader;
        reader.setContentString(check.fieldByName(QStringLiteral("ADRE_MEMO")).asString());
        QCOMPARE(reader.toPlainText().trimmed(), QStringLiteral("Text 2 neu"));
    }

    // A key of the main menu runs its item whichever control has the focus;
    // the control keeps its text and selection.
    void menuKeysWinOverTheFocusedControl_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        // Three focused controls times five keys gives 15 rows.
        const char *focuses[] = {"list", "go-to field", "description"};
        const Qt::Key keys[] = {Qt::Key_F, Qt::Key_E, Qt::Key_A, Qt::Key_P, Qt::Key_X};
        for (const char *focus : focuses)
            for (Qt::Key key : keys)
                QTest::addRow("%s, Ctrl+%c", focus, char(key)) << QString::fromLatin1(focus) << int(key);
    }
    void menuKeysWinOverTheFocusedControl()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        auto w = makeWindow();
        QVERIFY(w->tblAdre().findKey({3}));
        if (key == Qt::Key_A)
            w->pbFilterOnClick(); // so that "Filter aus" has something to do
        // With text in the field and the cursor in its middle, a select-all or cut reaching the
        // field would show in the checks below.
        child<QLineEdit>(w, "editGotoKey")->setText(QStringLiteral("Öl"));
        child<QLineEdit>(w, "editGotoKey")->setCursorPosition(1);
        QWidget *target = control(*w, focus);
        QVERIFY(focusOn(*w, target));
        const QString description = child<richtext::DbRichText>(w, "DBWPRichTextMain")->toPlainText();
        QAction *item = key == Qt::Key_F   ? child<QAction>(w, "mnpFilter")
                        : key == Qt::Key_E ? child<QAction>(w, "mnpFilterOn")
                        : key == Qt::Key_A ? child<QAction>(w, "mnpFilterOff")
                        : key == Qt::Key_P ? child<QAction>(w, "mnpDrucken")
                                           : child<QAction>(w, "mnpBeenden");
        QSignalSpy chosen(item, &QAction::triggered);
        // Closes the dialog that Ctrl+F opens and records its class name.
        ModalCloser closer;

        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::ControlModifier);

        QCOMPARE(chosen.count(), 1);
        // Ctrl+P is checked only through the trigger count.
        switch (key) {
        case Qt::Key_F:
            QCOMPARE(closer.closed, QStringList{QStringLiteral("TfrmFilter")});
            break;
        case Qt::Key_E:
            QVERIFY(w->filterOn());
            QCOMPARE(child<QLabel>(w, "lblAnzahl")->text(), QStringLiteral("3 von 6"));
            break;
        case Qt::Key_A:
            QVERIFY(!w->filterOn());
            QCOMPARE(child<QLabel>(w, "lblAnzahl")->text(), QStringLiteral("Alle 6"));
            break;
        case Qt::Key_X:
            QVERIFY(!w->isVisible());
            break;
        default:
            break;
        }
        // For every row: the field's text and the description are unchanged, nothing is selected,
        // the table is not editing, and address 3 is still current.
        QCOMPARE(child<QLineEdit>(w, "editGotoKey")->text(), QStringLiteral("Öl"));
        QVERIFY(!child<QLineEdit>(w, "editGotoKey")->hasSelectedText());
        QCOMPARE(child<richtext::DbRichText>(w, "DBWPRichTextMain")->toPlainText(), description);
        QVERIFY(!child<richtext::DbRichText>(w, "DBWPRichTextMain")->textCursor().hasSelection());
        QVERIFY(w->tblAdre().state() != data::TableState::Edit);
        QCOMPARE(currentId(*w), 3);
    }

    // "Filter aus" and "Beenden" typed in the description: the text stays.
    void descriptionSurvivesCtrlACtrlX()
    {
        {
            auto w = makeWindow();
            QVERIFY(w->tblAdre().findKey({2}));
            QVERIFY(focusOn(*w, child<richtext::DbRichText>(w, "DBWPRichTextMain")));
            // Ctrl+A runs Filter aus rather than selecting all, and Ctrl+X runs Beenden rather
            // than cutting. The memo must be stored as exactly "Text 2", with no trimming.
            QTest::keyClick(child<richtext::DbRichText>(w, "DBWPRichTextMain"), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::ControlModifier);
            QVERIFY(!w->isVisible());
            QCOMPARE(child<richtext::DbRichText>(w, "DBWPRichTextMain")->toPlainText().trimmed(),
                     QStringLiteral("Text 2"));
        }
        data::Table check;
        check.setTableName(QStringLiteral("ADRE"));
        check.open();
        check.setIndexName(QStringLiteral("AD_ID"));
        QVERIFY(check.findKey({2}));
        QCOMPARE(check.fieldByName(QStringLiteral("ADRE_MEMO")).asString(), QStringLiteral("Text 2"));
    }

    // The edit commands keep their other keys in the go-to field.
    void editKeysWithoutTheMenuKeys()
    {
        auto w = makeWindow();
        QLineEdit *edit = child<QLineEdit>(w, "editGotoKey");
        QVERIFY(focusOn(*w, edit));
        QTest::keyClicks(edit, QStringLiteral("Zelt"));
        edit->selectAll();
        // Ctrl+Insert copies, Shift+Delete cuts and Shift+Insert pastes. Two pastes give
        // "ZeltZelt", and the window stays open, so none of these keys reached a menu item.
        QTest::keyClick(edit, Qt::Key_Insert, Qt::ControlModifier); // copy
        QTest::keyClick(edit, Qt::Key_Delete, Qt::ShiftModifier);   // cut
        QCOMPARE(edit->text(), QString());
        QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier); // paste
        QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(edit->text(), QStringLiteral("ZeltZelt"));
        QVERIFY(w->isVisible());
    }

    // Alt+H opens the menu "Hilfe" (the button of that name leaves the key
    // to it); F1 opens the window's help topic.
    void helpKeys_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::newRow("list") << QStringLiteral("list");
        QTest::newRow("go-to field") << QStringLiteral("go-to field");
        QTest::newRow("description") << QStringLiteral("description");
        QTest::newRow("button") << QStringLiteral("button");
    }
    void helpKeys()
    {
        QFETCH(QString, focus);
        // The help file is copied so that F1 can open a help window.
        QVERIFY(QFile::copy(QStringLiteral(TOURBUCH_HELP_FILE), dir->file(QStringLiteral("Tourbuch.hlp"))));
        auto w = makeWindow();
        QWidget *target = control(*w, focus);
        QVERIFY(focusOn(*w, target));
        auto *menu = w->findChild<QMenu *>(QStringLiteral("mnhHilfe"));
        QVERIFY(menu);

        QTest::keyClick(target, Qt::Key_H, Qt::AltModifier);
        QTRY_VERIFY(menu->isVisible());
        // Alt+H opens the menu without moving the focus to the Hilfe button and without opening
        // help.
        QVERIFY(w->focusWidget() != child<QPushButton>(w, "pbHilfe"));
        QVERIFY(!w->findChild<controls::HelpViewer *>());
        // Escape closes the menu, a second one leaves the menu bar.
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu->isVisible());
        QTest::keyClick(w->menuBar(), Qt::Key_Escape);
        QTRY_COMPARE(QApplication::focusWidget(), target);

        QVERIFY(focusOn(*w, target));
        QTest::keyClick(target, Qt::Key_F1);
        auto *viewer = w->findChild<controls::HelpViewer *>();
        QVERIFY(viewer && viewer->isVisible());
        // F1 opens the same topic as the Hilfe button does in help().
        QCOMPARE(viewer->context(), 2);
    }

    void help_data()
    {
        QTest::addColumn<bool>("withFile");
        QTest::newRow("help file present") << true;
        QTest::newRow("help file missing") << false;
    }
    void help()
    {
        QFETCH(bool, withFile);
        if (withFile)
            QVERIFY(QFile::copy(QStringLiteral(TOURBUCH_HELP_FILE), dir->file(QStringLiteral("Tourbuch.hlp"))));
        auto w = makeWindow();
        child<QPushButton>(w, "pbHilfe")->click();
        auto *viewer = w->findChild<controls::HelpViewer *>();
        const auto shown = controls::Modal::takeShown();
        if (withFile) {
            QVERIFY(viewer && viewer->isVisible());
            QCOMPARE(viewer->context(), 2);
            QCOMPARE(viewer->topicTitle(), QStringLiteral("Das Adressverzeichnis"));
            QVERIFY(viewer->browser()->toPlainText().contains(QStringLiteral("Gehe zu:")));
            QVERIFY(shown.isEmpty());
        } else {
            // Without the help file no help window opens; instead there is a single message that
            // names Tourbuch.hlp.
            QVERIFY(!viewer);
            QCOMPARE(shown.size(), 1);
            QVERIFY(shown.first().text.contains(QStringLiteral("Tourbuch.hlp")));
        }
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwin.moc"
