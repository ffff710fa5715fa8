// Table files that fail while the windows work: a file another program has
// locked, a file on a read-only disk. Each failed action shows exactly one
// German error box, the window stays usable, and once the cause is gone the
// same action succeeds.

#include "Child.h"
#include "ShownErrors.h"
#include "SmallFilesystem.h"
#include "TableRows.h"
#include "TempProgramDir.h"
#include "app/Application.h"
#include "app/Globals.h"
#include "controls/DbGrid.h"
#include "controls/Modal.h"
#include "data/Session.h"
#include "data/Table.h"
#include "filter/Filter.h"
#include "filter/SetATyp.h"
#include "mainwin/TourbuchMain.h"
#include "richtext/DbRichText.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>
#include <sqlite3.h>

namespace {

constexpr int AddressCount = 12;

void fillTables(const TempProgramDir &dir)
{
    dir.createAllTables();
    TableRows addresses(QStringLiteral("ADRE"));
    for (int i = 1; i <= AddressCount; ++i)
        addresses.add(address(i, 1000 + i, QStringLiteral("Adresse %1").arg(i, 2, 10, QLatin1Char('0')), i % 2,
                              QVariant(), 0, 0, 0)
                          .with(QStringLiteral("ADRE_PLZ"), 10000 * (i % 3 + 1))
                          .with(QStringLiteral("ADRE_TYP"), 1));
    addresses.writeTo(dir);
    for (const QString &table :
         {QStringLiteral("ATYP"), QStringLiteral("RAUM"), QStringLiteral("STIL"), QStringLiteral("LOKA")}) {
        TableRows entries(table);
        for (int id = 1; id <= 3; ++id)
            entries.add(category(table, id, QStringLiteral("%1 %2").arg(table).arg(id), id == 1 ? 1 : 0));
        entries.writeTo(dir);
    }
}

// A second connection that holds the file the way another program writing
// it would: nothing can be stored in it until release(). (Reading never
// waits: the program keeps its read lock on a table file while it runs.)
class OtherProgram {
public:
    explicit OtherProgram(const QString &file)
    {
        sqlite3_open(QFile::encodeName(file).constData(), &m_db);
        sqlite3_busy_timeout(m_db, 5000);
        m_locked = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~OtherProgram()
    {
        if (m_locked)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }
    OtherProgram(const OtherProgram &) = delete;
    OtherProgram &operator=(const OtherProgram &) = delete;

    bool locked() const { return m_locked; }

private:
    sqlite3 *m_db = nullptr;
    bool m_locked = false;
};

void click(QWidget *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

void keyDown(QWidget *list)
{
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
}

// A field of a stored record, read through the program's own connection:
// another one could not read a file the program has written.
QVariant stored(const QString &tableName, const QString &index, const QVariantList &key, const QString &field)
{
    data::Table table;
    table.setTableName(tableName);
    table.setIndexName(index);
    table.open();
    return table.findKey(key) ? table.fieldByName(field).value() : QVariant();
}

// A description as another program reads it from the file. Only once the
// program has let go of the file: it holds it while its tables are open.
QString descriptionInFile(const QString &file, int id)
{
    sqlite3 *db = nullptr;
    QString memo;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT ADRE_MEMO FROM ADRE WHERE ADRE_ID = ?1", -1, &stmt, nullptr) == SQLITE_OK) {
            sqlite3_bind_int(stmt, 1, id);
            if (sqlite3_step(stmt) == SQLITE_ROW)
                memo = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
            else
                memo = QStringLiteral("(nicht lesbar: %1)").arg(QString::fromUtf8(sqlite3_errmsg(db)));
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return memo;
}

int adreId(data::Table &table)
{
    return table.fieldByName(QStringLiteral("ADRE_ID")).asInteger();
}

} // namespace

// The windows of one row, found by their controls' names.
struct MainWindow {
    TfrmMain window;
    controls::DbGrid *grid = child<controls::DbGrid>(&window, "gridAdre");
    QToolButton *pbFilterOn = child<QToolButton>(&window, "pbFilterOn");
    QToolButton *pbFilterOff = child<QToolButton>(&window, "pbFilterOff");
    QToolButton *pbFilterDef = child<QToolButton>(&window, "pbFilterDef");
    QWidget *imgFilterOn = child<QWidget>(&window, "imgFilterOn");
    QLineEdit *gotoKey = child<QLineEdit>(&window, "editGotoKey");
    richtext::DbRichText *memo = child<richtext::DbRichText>(&window, "DBWPRichTextMain");
    data::Table *table = child<data::Table>(&window, "tblAdre");

    bool complete() const
    {
        return grid && pbFilterOn && pbFilterOff && pbFilterDef && imgFilterOn && gotoKey && memo && table;
    }
};

class TestErrorBoundary : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        Globals::resetProgramState();
        controls::Modal::setTestMode(true);
    }

    void oneBoxAndTheWindowWorks_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("message");
        QTest::newRow("filter switch storing a description, ADRE locked") << "filterSwitch"
                                                                          << "locked"
                                                                          << "gesperrt";
        QTest::newRow("moving on from a description, ADRE locked") << "descriptionMove"
                                                                   << "locked"
                                                                   << "gesperrt";
        QTest::newRow("clicking on from a description, ADRE locked") << "descriptionClick"
                                                                     << "locked"
                                                                     << "gesperrt";
        QTest::newRow("go-to search from a description, ADRE locked") << "gotoSearch"
                                                                      << "locked"
                                                                      << "gesperrt";
        QTest::newRow("filter definition OK, ADRE locked") << "filterDefinition"
                                                           << "locked"
                                                           << "gesperrt";
        QTest::newRow("category move, read-only file") << "categoryMove"
                                                       << "read-only"
                                                       << "schreibgeschützt";
        QTest::newRow("category move, ATYP locked") << "categoryMove"
                                                    << "locked"
                                                    << "gesperrt";
        QTest::newRow("description edit, read-only file") << "descriptionEdit"
                                                          << "read-only"
                                                          << "schreibgeschützt";
    }

    // The action fails while the cause lasts: exactly one error box, in
    // German, and the window goes on showing what is stored and moving its
    // list. Once the cause is gone the same action succeeds. A read-only
    // file is found as the window opens it, so that second try is made in
    // a window opened anew.
    void oneBoxAndTheWindowWorks()
    {
        QFETCH(QString, action);
        QFETCH(QString, cause);
        QFETCH(QString, message);

        TempProgramDir dir;
        fillTables(dir);
        QString programDir = dir.path();
        std::unique_ptr<SmallFilesystem> fs;
        std::unique_ptr<OtherProgram> other;
        if (cause == QLatin1String("read-only")) {
            fs = std::make_unique<SmallFilesystem>(4096, 256);
            if (!fs->available())
                QSKIP("a small file system needs root to be mounted");
            for (const QString &name : QDir(dir.path()).entryList({QStringLiteral("*.FFD")}, QDir::Files))
                QVERIFY(QFile::copy(dir.file(name), fs->file(name)));
            programDir = fs->path();
            data::Session::instance().setAlias(QStringLiteral("Tourbuch"), programDir);
            QVERIFY(fs->remountReadOnly());
        }
        Globals::ProgramDir = programDir;
        const auto lock = [&](const QString &table = QStringLiteral("ADRE")) {
            other = std::make_unique<OtherProgram>(programDir + table + QStringLiteral(".FFD"));
            return other->locked();
        };

        if (action == QLatin1String("categoryMove")) {
            // A click the user can repeat: nothing is kept for a later try.
            if (!fs)
                QVERIFY(lock(QStringLiteral("ATYP")));
            moveCategory(message);
            if (fs)
                QVERIFY(fs->remountWritable());
            other.reset();
            moveCategory(QString());
        } else if (action == QLatin1String("descriptionEdit")) {
            {
                MainWindow main;
                editDescription(main, Leave::List, message);
                main.window.close();
            }
            controls::Modal::takeShown(); // the settings could not be stored either
            QVERIFY(fs->remountWritable());
            MainWindow main;
            editDescription(main, Leave::List, QString());
        } else if (action == QLatin1String("filterSwitch") || action == QLatin1String("descriptionMove")
                   || action == QLatin1String("descriptionClick") || action == QLatin1String("gotoSearch")) {
            // The description typed while the file is held stays with the
            // record; the next try after the other program let go stores it.
            const Leave how = action == QLatin1String("filterSwitch")       ? Leave::FilterSwitch
                              : action == QLatin1String("gotoSearch")       ? Leave::GotoSearch
                              : action == QLatin1String("descriptionClick") ? Leave::ListClick
                                                                            : Leave::List;
            int edited = 0;
            {
                MainWindow main;
                QVERIFY(main.complete());
                QVERIFY(lock());
                editDescription(main, how, message);
                if (QTest::currentTestFailed())
                    return;
                edited = adreId(*main.table);
                other.reset();
                leave(main, how);
                QCOMPARE(shownErrors(), QStringList());
                QVERIFY(!main.table->modified());
                if (how == Leave::FilterSwitch) {
                    QVERIFY(main.pbFilterOn->isChecked());
                    QCOMPARE(main.grid->model()->rowCount(), AddressCount / 2);
                } else {
                    QVERIFY(adreId(*main.table) != edited);
                }
                main.window.close();
            }
            QCOMPARE(shownErrors(), QStringList());
            const QString memo = descriptionInFile(programDir + QStringLiteral("ADRE.FFD"), edited);
            QVERIFY2(memo.contains(QStringLiteral("Behalten")), qPrintable(memo));
        } else {
            MainWindow main;
            defineFilter(
                main, [&] { return lock(); }, [&] { other.reset(); }, message);
        }
        if (fs)
            fs->remountWritable();
    }

private:
    // The selection dialog moves an entry from the left list to the right.
    void moveCategory(const QString &failure)
    {
        const bool fails = !failure.isEmpty();
        TfrmSetATyp dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *gridAll = child<controls::DbGrid>(&dialog, "gridAll");
        auto *gridSel = child<controls::DbGrid>(&dialog, "gridSel");
        auto *pbSelOne = child<QPushButton>(&dialog, "pbSelOne");
        QVERIFY(gridAll && gridSel && pbSelOne);
        QCOMPARE(gridAll->model()->rowCount(), 2);
        QCOMPARE(gridSel->model()->rowCount(), 1);
        QCOMPARE(shownErrors(), QStringList());

        click(pbSelOne);
        const QStringList errors = shownErrors();
        if (fails) {
            QCOMPARE(errors.size(), 1);
            QVERIFY2(errors.first().contains(failure), qPrintable(errors.first()));
            QVERIFY2(errors.first().contains(QStringLiteral("nicht gespeichert")), qPrintable(errors.first()));
            QCOMPARE(gridAll->model()->rowCount(), 2);
            QCOMPARE(gridSel->model()->rowCount(), 1);
            // The list still moves.
            QCOMPARE(gridAll->currentIndex().row(), 0);
            keyDown(gridAll);
            QCOMPARE(gridAll->currentIndex().row(), 1);
        } else {
            QCOMPARE(errors, QStringList());
            QCOMPARE(gridAll->model()->rowCount(), 1);
            QCOMPARE(gridSel->model()->rowCount(), 2);
        }
        QCOMPARE(shownErrors(), QStringList());
        dialog.close();
        controls::Modal::takeShown(); // a read-only disk keeps the placement too
        if (!fails)
            QCOMPARE(stored(QStringLiteral("ATYP"), QStringLiteral("AT_SEL"), {1, 2}, QStringLiteral("ATYP_ID")),
                     QVariant(2));
    }

    // A description typed for the second address is stored when the window
    // leaves it: by a filter switch, by moving in the list or by a go-to search.
    enum class Leave { FilterSwitch, List, ListClick, GotoSearch };

    // Leaves the current address the way the user does.
    void leave(MainWindow &main, Leave how)
    {
        switch (how) {
        case Leave::FilterSwitch:
            click(main.pbFilterOn);
            break;
        case Leave::List:
            keyDown(main.grid);
            break;
        case Leave::ListClick: {
            const int next = main.grid->currentIndex().row() + 1;
            QTest::mouseClick(main.grid->viewport(), Qt::LeftButton, {},
                              main.grid->visualRect(main.grid->model()->index(next, 0)).center());
            break;
        }
        case Leave::GotoSearch: {
            // The search runs once typing pauses; each try types one more letter.
            auto *timer = child<QTimer>(&main.window, "Timer1");
            QVERIFY(timer);
            QSignalSpy searched(timer, &QTimer::timeout);
            main.gotoKey->setFocus();
            QTest::keyClicks(main.gotoKey,
                             main.gotoKey->text().isEmpty() ? QStringLiteral("Adresse 0") : QStringLiteral("5"));
            QVERIFY(searched.wait(10000));
            break;
        }
        }
    }

    void editDescription(MainWindow &main, Leave how, const QString &failure)
    {
        const bool fails = !failure.isEmpty();
        QVERIFY(main.complete());
        if (!main.window.isVisible()) {
            main.window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&main.window));
        }
        data::Table &table = *main.table;
        QCOMPARE(main.grid->model()->rowCount(), AddressCount);
        QCOMPARE(shownErrors(), QStringList());
        if (main.grid->currentIndex().row() != 1)
            keyDown(main.grid);
        QCOMPARE(main.grid->currentIndex().row(), 1);
        const int edited = adreId(table);
        // Only a file held by another program for a moment keeps the change.
        const bool kept = fails && failure == QLatin1String("gesperrt");
        const QString text = kept    ? QStringLiteral("Behalten")
                             : fails ? QStringLiteral("Verloren")
                                     : QStringLiteral("Gespeichert");
        main.memo->setFocus();
        QTest::keyClicks(main.memo, text);
        QVERIFY(table.modified());

        leave(main, how);
        const QStringList errors = shownErrors();
        if (fails) {
            QCOMPARE(errors.size(), 1);
            QVERIFY2(errors.first().contains(failure), qPrintable(errors.first()));
            // The window tells what it shows: the same address, the filter off.
            QCOMPARE(adreId(table), edited);
            QCOMPARE(main.grid->currentIndex().row(), 1);
            const QModelIndexList selected = main.grid->selectionModel()->selectedRows();
            QCOMPARE(selected.size(), 1);
            QCOMPARE(selected.first().row(), 1);
            QVERIFY(main.pbFilterOff->isChecked());
            QVERIFY(!main.imgFilterOn->isVisible());
            QCOMPARE(main.grid->model()->rowCount(), AddressCount);
            if (kept) {
                // The box says so, and the text is still there to be stored.
                QVERIFY2(errors.first().contains(QStringLiteral("bleibt erhalten")), qPrintable(errors.first()));
                QVERIFY2(main.memo->toPlainText().contains(text), qPrintable(main.memo->toPlainText()));
                QVERIFY(table.modified());
                return;
            }
            QVERIFY2(errors.first().contains(QStringLiteral("nicht gespeichert")), qPrintable(errors.first()));
            QVERIFY(!main.memo->toPlainText().contains(text));
            // The list still moves.
            keyDown(main.grid);
            QVERIFY(adreId(table) != edited);
            QCOMPARE(shownErrors(), QStringList());
            QVERIFY(!stored(QStringLiteral("ADRE"), QStringLiteral("AD_ID"), {edited}, QStringLiteral("ADRE_MEMO"))
                         .toString()
                         .contains(text));
            QTest::keyClick(main.grid, Qt::Key_Up);
            return;
        }
        QCOMPARE(errors, QStringList());
        if (how == Leave::FilterSwitch) {
            QVERIFY(main.pbFilterOn->isChecked());
            QCOMPARE(main.grid->model()->rowCount(), AddressCount / 2);
        } else {
            QVERIFY(adreId(table) != edited);
        }
        const QString memo =
            stored(QStringLiteral("ADRE"), QStringLiteral("AD_ID"), {edited}, QStringLiteral("ADRE_MEMO")).toString();
        QVERIFY2(memo.contains(text), qPrintable(memo));
    }

    // The filter definition's OK runs the filter, which marks the addresses.
    void defineFilter(MainWindow &main, const std::function<bool()> &lock, const std::function<void()> &unlock,
                      const QString &failure)
    {
        QVERIFY(main.complete());
        main.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main.window));
        QCOMPARE(shownErrors(), QStringList());
        // The dialog is modal: it is worked from the event loop it runs.
        bool stayedOpen = false;
        QStringList errorsInDialog;
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<TfrmFilter *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto *plzAll = child<QCheckBox>(dialog, "cbPLZAlle");
            auto *pbOk = child<QPushButton>(dialog, "pbOk");
            QVERIFY(plzAll && pbOk);
            click(plzAll); // a change, so OK runs the filter
            QVERIFY(!plzAll->isChecked());
            QVERIFY(lock());
            click(pbOk);
            // The box shows once the click is handled.
            QTimer::singleShot(0, this, [&, dialog, pbOk] {
                errorsInDialog = shownErrors();
                stayedOpen = dialog->isVisible();
                unlock();
                click(pbOk);
            });
        });
        click(main.pbFilterDef);
        QCOMPARE(errorsInDialog.size(), 1);
        QVERIFY2(errorsInDialog.first().contains(failure), qPrintable(errorsInDialog.first()));
        QVERIFY(stayedOpen);
        QCOMPARE(shownErrors(), QStringList());
        QVERIFY(!QApplication::activeModalWidget());
        // The second OK ran the filter and switched it on.
        QVERIFY(main.pbFilterOn->isChecked());
        QVERIFY(main.grid->model()->rowCount() > 0);
        // The list still moves.
        const int before = adreId(*main.table);
        keyDown(main.grid);
        QVERIFY(adreId(*main.table) != before);
        QCOMPARE(shownErrors(), QStringList());
    }
};

int main(int argc, char **argv)
{
    TourbuchApplication app(argc, argv);
    TestErrorBoundary test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_errorboundary.moc"
