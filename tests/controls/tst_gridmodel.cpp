// The list models under QAbstractItemModelTester: the grid over a table
// cursor, the main window's address list and the two lists of each selection
// dialog, through view switches, range changes, moves and changed records.
// The tester fails the running test on any break of the model contract
// (counts that disagree with the signals, bad indexes, resets left open).

#include "ProgramStart.h"
#include "TableRows.h"
#include "TempProgramDir.h"
#include "app/Globals.h"
#include "controls/DbGrid.h"
#include "controls/Modal.h"
#include "data/DataSource.h"
#include "data/Session.h"
#include "data/Table.h"
#include "filter/SetATyp.h"
#include "filter/SetLoka.h"
#include "filter/SetRaum.h"
#include "filter/SetStil.h"
#include "mainwin/TourbuchMain.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <sqlite3.h>

namespace {

// More than two of the grid's value blocks (64 rows each).
constexpr int AddressCount = 150;

// Zero-padded to three digits, so id 7 gives "Adresse 007". The names therefore sort like the ids,
// and the typed prefix "Adresse 1" first matches "Adresse 100".
QString addressName(int id)
{
    return QStringLiteral("Adresse %1").arg(id, 3, 10, QLatin1Char('0'));
}

// Every third address is marked for the filter.
void fillAddresses(const TempProgramDir &dir)
{
    TableRows adre(QStringLiteral("ADRE"));
    // Address i gets reference 1000 + i and is marked when i is a multiple of 3: ids 0, 3, …, 147,
    // which makes 50 of the 150.
    for (int i = 0; i < AddressCount; ++i)
        adre.add(address(i, 1000 + i, addressName(i), i % 3 == 0 ? 1 : 0));
    adre.writeTo(dir);
}

// Changes as the program's own writers make them: through the connection
// every table of the file shares (its change count tells the views).
bool onSharedConnection(const QStringList &statements)
{
    const auto connection = data::Session::instance().connect(Globals::ProgramDir + QStringLiteral("ADRE.FFD"),
                                                              QStringLiteral("ADRE"));
    // Stops at the first statement that fails, so the rest of the list is not run. The error text
    // is dropped and the caller only sees false.
    for (const QString &sql : statements)
        if (sqlite3_exec(connection->handle(), sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
    return true;
}

using Tester = QAbstractItemModelTester;

std::unique_ptr<Tester> watch(QAbstractItemModel *model)
{
    // QtTest mode makes any break of the model contract fail the running test function itself.
    return std::make_unique<Tester>(model, Tester::FailureReportingMode::QtTest);
}

// Every row's value, read the way the view reads them.
QStringList shown(const QAbstractItemModel &model)
{
    QStringList names;
    // index(r, 0).data() reads column 0 with the display role, the same call a view makes.
    for (int r = 0; r < model.rowCount(); ++r)
        names << model.index(r, 0).data().toString();
    return names;
}

// The names the table's current view holds, walked with the cursor.
QStringList walked(data::Table &table)
{
    // The walk leaves the cursor at the end, so the record it was on is remembered and gone back
    // to. Only a nonzero row id is restored.
    const qint64 at = table.currentRowId();
    QStringList names;
    for (table.first(); !table.eof(); table.next())
        names << table.fieldByName(QStringLiteral("ADRE_NAME")).asString();
    if (at != 0)
        table.gotoRowId(at);
    return names;
}

void press(int key)
{
    // Sends the key to whatever widget has focus, so callers set the focus first.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
}

controls::DbGrid *gridNamed(QWidget &window, const QString &accessibleName)
{
    // Gives the first grid with that accessible name, or null; callers check the result with
    // QVERIFY.
    for (auto *grid : window.findChildren<controls::DbGrid *>())
        if (grid->accessibleName() == accessibleName)
            return grid;
    return nullptr;
}

QPushButton *buttonWithHint(QWidget &window, const QString &hint)
{
    // Gives the first push button whose tooltip matches the hint exactly, or null.
    for (auto *button : window.findChildren<QPushButton *>())
        if (button->toolTip() == hint)
            return button;
    return nullptr;
}

std::unique_ptr<QDialog> makeSelection(const QString &which)
{
    if (which == QLatin1String("ATYP"))
        return std::make_unique<TfrmSetATyp>(nullptr);
    if (which == QLatin1String("RAUM"))
        return std::make_unique<TfrmSetRaum>(nullptr);
    if (which == QLatin1String("STIL"))
        return std::make_unique<TfrmSetStil>(nullptr);
    // Any other name, LOKA among them, gets the venue type dialog.
    return std::make_unique<TfrmSetLoka>(nullptr);
}

} // namespace

class TestGridModel : public QObject {
    Q_OBJECT

    std::unique_ptr<TempProgramDir> dir;

private slots:
    // Set once for the whole run. Each GUI test ends by checking that takeShown holds nothing.
    void initTestCase() { controls::Modal::setTestMode(true); }

    void init()
    {
        // Every test function, and every data row of it, starts from a new program folder with the
        // 150 addresses. takeShown drops whatever an earlier row left.
        dir = emptyProgramDir();
        fillAddresses(*dir);
        controls::Modal::takeShown();
    }

    void cleanup()
    {
        controls::Modal::takeShown();
        // The folder is dropped after every row, so the next init builds it again.
        dir.reset();
    }

    // One cursor, one grid model: after every step the model shows exactly
    // the view's records, with the cursor's record as its current row.
    void followsTheCursor_data()
    {
        QTest::addColumn<QStringList>("steps");
        // The third range has its lower end above its upper end; the last range covers every
        // address again.
        QTest::newRow("ranges") << QStringList{"range 10 20", "range 100 149", "range 60 59", "range 0 149"};
        // Overlapping ranges of one size, the current record in both.
        QTest::newRow("range moved, count kept") << QStringList{"range 10 20", "find 15", "range 15 25"};
        // Under AD_SEL the marked step uses two-field keys whose first value is 1, which covers
        // the marked records. The all step uses one-field ends again.
        QTest::newRow("marked view and back") << QStringList{"index AD_SEL", "marked", "index AD_ID", "all"};
        QTest::newRow("moves") << QStringList{"last", "prior", "first", "next", "find 77", "find 140", "find 3"};
        QTest::newRow("moves in a range") << QStringList{"range 50 120", "last", "find 60", "find 130", "first"};
        QTest::newRow("rows added and removed")
            << QStringList{"find 10", "add 150 151 152", "refresh", "last", "remove 0 1 2 150", "refresh"};
        QTest::newRow("marks changed") << QStringList{"index AD_SEL", "marked",   "mark none",
                                                      "refresh",      "mark all", "refresh"};
        // Another set of the same size around the same current record.
        QTest::newRow("marks moved, count kept")
            << QStringList{"index AD_SEL", "marked", "first", "mark moved", "refresh"};
        QTest::newRow("closed and opened") << QStringList{"find 90", "close", "open", "range 5 6", "close"};
        // Steps between hold and release are not compared. After release the model must match a
        // cursor that moved while it was held.
        QTest::newRow("controls held during a walk") << QStringList{"hold", "last", "first", "find 99", "release"};
    }

    void followsTheCursor()
    {
        QFETCH(QStringList, steps);
        data::Table table;
        table.setTableName(QStringLiteral("ADRE"));
        table.setIndexName(QStringLiteral("AD_ID"));
        data::DataSource source;
        source.setDataSet(&table);
        table.open();
        // The model shows the ADRE_NAME column under the title Name. The tester is attached before
        // any step, so every signal a step causes is checked.
        controls::DbGridModel model(&source, QStringLiteral("ADRE_NAME"), QStringLiteral("Name"));
        const auto tester = watch(&model);
        for (const QString &step : steps) {
            const QStringList words = step.split(QLatin1Char(' '));
            const QString &verb = words.front();
            // A missing word reads as 0, because QStringList::value gives an empty string and
            // toInt of that is 0.
            const auto number = [&](int i) { return words.value(i).toInt(); };
            QStringList ids;
            for (int i = 1; i < words.size(); ++i)
                ids << words[i];
            // range takes one-field keys on whichever index is current: AD_ID unless an index step
            // has changed it.
            if (verb == QLatin1String("range"))
                table.setRange({number(1)}, {number(2)});
            else if (verb == QLatin1String("index"))
                table.setIndexName(words.value(1));
            else if (verb == QLatin1String("marked"))
                table.setRange({1, 0}, {1, 65535});
            else if (verb == QLatin1String("all"))
                table.setRange({0}, {65535});
            else if (verb == QLatin1String("first"))
                table.first();
            else if (verb == QLatin1String("last"))
                table.last();
            else if (verb == QLatin1String("next"))
                table.next();
            else if (verb == QLatin1String("prior"))
                table.prior();
            else if (verb == QLatin1String("find"))
                table.findKey({number(1)});
            else if (verb == QLatin1String("add")) {
                QStringList sql;
                // One INSERT per id, with the same reference and name rule as fillAddresses: add
                // 150 gives (150, 1150, 'Adresse 150').
                for (const QString &id : ids)
                    sql << QStringLiteral("INSERT INTO ADRE (ADRE_ID, ADRE_REF, ADRE_NAME) VALUES (%1, %2, '%3')")
                               .arg(id)
                               .arg(1000 + id.toInt())
                               .arg(addressName(id.toInt()));
                QVERIFY(onSharedConnection(sql));
            } else if (verb == QLatin1String("remove")) {
                QVERIFY(onSharedConnection(
                    {QStringLiteral("DELETE FROM ADRE WHERE ADRE_ID IN (%1)").arg(ids.join(QLatin1Char(',')))}));
            } else if (verb == QLatin1String("mark")) {
                const QString which = words.value(1);
                // all sets every mark to 1 and none sets every mark to 0. moved keeps 0 and swaps
                // the other marks for 4, 7, …, 148, so 49 + 1 = 50 marks as before.
                const QString mark = which == QLatin1String("all") ? QStringLiteral("1")
                                     : which == QLatin1String("moved")
                                         ? QStringLiteral("ADRE_ID = 0 OR (ADRE_ID % 3 = 1 AND ADRE_ID <> 1)")
                                         : QStringLiteral("0");
                QVERIFY(onSharedConnection({QStringLiteral("UPDATE ADRE SET ADRE_SEL = %1").arg(mark)}));
            } else if (verb == QLatin1String("refresh"))
                table.refresh();
            else if (verb == QLatin1String("close"))
                table.close();
            else if (verb == QLatin1String("open"))
                table.open();
            else if (verb == QLatin1String("hold"))
                table.disableControls();
            else if (verb == QLatin1String("release"))
                table.enableControls();
            else
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
            // The view hears of changes made beside the cursor on its refresh.
            const bool beside = verb == QLatin1String("add") || verb == QLatin1String("remove")
                                || verb == QLatin1String("mark");
            // While controls are held the model need not follow the cursor. Steps made beside the
            // cursor are checked only at the next refresh.
            if (table.controlsDisabled() || beside)
                continue;
            // A closed table has nothing to walk, so only an empty model with current row -1 is
            // accepted.
            if (!table.active()) {
                QCOMPARE(model.rowCount(), 0);
                QCOMPARE(model.currentRow(), -1);
                continue;
            }
            // The whole list is compared row by row, then the current row by row id. A model that
            // shows the right names but the wrong current record still fails.
            QCOMPARE(shown(model), walked(table));
            QCOMPARE(model.rowIdAt(model.currentRow()), table.currentRowId());
        }
    }

    // The address list through the filter switch, the list's own keys and
    // "Gehe zu:".
    void addressList()
    {
        TfrmMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *grid = w.findChild<controls::DbGrid *>(QStringLiteral("gridAdre"));
        auto *on = w.findChild<QToolButton *>(QStringLiteral("pbFilterOn"));
        auto *off = w.findChild<QToolButton *>(QStringLiteral("pbFilterOff"));
        auto *gotoKey = w.findChild<QLineEdit *>(QStringLiteral("editGotoKey"));
        QVERIFY(grid && on && off && gotoKey);
        const auto tester = watch(grid->model());
        // Without the filter the list holds all 150 addresses.
        QCOMPARE(grid->model()->rowCount(), AddressCount);

        on->click();
        // The filter keeps the marked third: 50 addresses.
        QCOMPARE(grid->model()->rowCount(), AddressCount / 3);
        // The window must be active before keys are sent, because press goes to the focus widget.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        grid->setFocus(Qt::OtherFocusReason);
        // Each key moves the cursor in the filtered view, and the tester checks every signal these
        // moves cause.
        for (int key : {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Up, Qt::Key_Home})
            press(key);
        off->click();
        QCOMPARE(grid->model()->rowCount(), AddressCount);
        gotoKey->setFocus(Qt::OtherFocusReason);
        // Typed letter by letter. The first name starting with "Adresse 1" is "Adresse 100", row
        // 100 in id order, and QTRY waits for the grid to follow.
        QTest::keyClicks(gotoKey, QStringLiteral("Adresse 1"));
        QTRY_COMPARE(grid->gridModel()->currentRow(), 100);
        // Marks changed behind the window: "Ein" while on re-reads the view.
        QVERIFY(onSharedConnection({QStringLiteral("UPDATE ADRE SET ADRE_SEL = 1 WHERE ADRE_ID < 10")}));
        on->click();
        on->click();
        // Ids 0 to 9 are now all marked, and beyond them the multiples of 3 from 12 to 147 stay
        // marked: 10 + 46 = 56.
        int marked = 10;
        for (int i = 10; i < AddressCount; ++i)
            marked += i % 3 == 0 ? 1 : 0;
        QCOMPARE(grid->model()->rowCount(), marked);
        grid->setFocus(Qt::OtherFocusReason);
        press(Qt::Key_End);
        off->click();
        // shown reads every row, so a count that disagrees with the data after switching back
        // fails here.
        QCOMPARE(shown(*grid->model()).size(), AddressCount);
        // No modal message may have come up at any point of the walk.
        QVERIFY(controls::Modal::takeShown().isEmpty());
    }

    // Both lists of each selection dialog while entries move between them
    // one at a time, all at once, by Enter and by button.
    void selectionLists_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("plural");
        QTest::newRow("address types") << "ATYP"
                                       << "Adresstypen";
        QTest::newRow("regions") << "RAUM"
                                 << "Großräume";
        QTest::newRow("styles") << "STIL"
                                << "Stilrichtungen";
        QTest::newRow("venue types") << "LOKA"
                                     << "Lokaltypen";
    }

    void selectionLists()
    {
        QFETCH(QString, table);
        QFETCH(QString, plural);
        TableRows entries(table);
        // 70 entries with id % 2 as the mark, so 35 start on each side. Names are the table name
        // and a two-digit number, as in ATYP 07.
        for (int id = 1; id <= 70; ++id)
            entries.add(
                category(table, id, QStringLiteral("%1 %2").arg(table).arg(id, 2, 10, QLatin1Char('0')), id % 2));
        entries.writeTo(*dir);
        const std::unique_ptr<QDialog> dlg = makeSelection(table);
        dlg->show();
        dlg->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
        controls::DbGrid *left = gridNamed(*dlg, QStringLiteral("Nicht anzeigen"));
        controls::DbGrid *right = gridNamed(*dlg, QStringLiteral("Anzeigen"));
        QVERIFY(left && right);
        const auto testLeft = watch(left->model());
        const auto testRight = watch(right->model());
        QCOMPARE(left->model()->rowCount(), 35);

        left->setFocus(Qt::OtherFocusReason);
        // Return moves the current left entry across. After End, a second Return moves the last
        // one, so left drops to 33 and right rises to 37.
        press(Qt::Key_Return);
        press(Qt::Key_End);
        press(Qt::Key_Return);
        QCOMPARE(left->model()->rowCount(), 33);
        QCOMPARE(right->model()->rowCount(), 37);
        right->setFocus(Qt::OtherFocusReason);
        // PageDown and then Return send one entry back from the right list: right falls to 36.
        press(Qt::Key_PageDown);
        press(Qt::Key_Return);
        QCOMPARE(right->model()->rowCount(), 36);

        // The select-all button is found by its exact tooltip, which names the dialog's plural.
        QPushButton *selectAll = buttonWithHint(*dlg,
                                                QStringLiteral("Alle %1 in die Auswahl \"Anzeigen\"").arg(plural));
        QVERIFY(selectAll);
        selectAll->click();
        QCOMPARE(left->model()->rowCount(), 0);
        QCOMPARE(shown(*right->model()).size(), 70);
        // Every other button whose tooltip begins with Alle and the plural is clicked, which must
        // move all 70 back to the left.
        for (QPushButton *button : dlg->findChildren<QPushButton *>())
            if (button->toolTip().startsWith(QStringLiteral("Alle %1").arg(plural)) && button != selectAll)
                button->click();
        QCOMPARE(shown(*left->model()).size(), 70);
        QCOMPARE(right->model()->rowCount(), 0);
        QVERIFY(controls::Modal::takeShown().isEmpty());
    }
};

QTEST_MAIN(TestGridModel)
#include "tst_gridmodel.moc"
