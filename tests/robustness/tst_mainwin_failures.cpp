// The main window over table files that fail: a filter switch that cannot
// read its view, tables that lack what the window needs. Each failure is
// shown in the error box and leaves the window telling the truth.

#include "Child.h"
#include "ShownErrors.h"
#include "TableRows.h"
#include "TempProgramDir.h"
#include "app/Application.h"
#include "app/Globals.h"
#include "controls/DbGrid.h"
#include "controls/Lamp.h"
#include "controls/Modal.h"
#include "data/DatabaseError.h"
#include "data/Session.h"
#include "mainwin/TourbuchMain.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <sqlite3.h>

namespace {

// Rows the list reads at a time.
constexpr int BlockRows = 64;

void fillAddresses(const TempProgramDir &dir, int count)
{
    TableRows adre(QStringLiteral("ADRE"));
    for (int i = 0; i < count; ++i)
        adre.add(address(i, 1000 + i, QStringLiteral("Adresse %1").arg(i, 5, 10, QLatin1Char('0')), i % 3 == 0 ? 1 : 0,
                         QVariant(), 0, 0, 0));
    adre.writeTo(dir);
}

// The b-tree pages of a table or index, by page number; with leavesOnly
// only its leaf pages, in key order.
QList<int> pagesOf(const QString &path, const char *name, bool leavesOnly = false)
{
    QList<int> pages;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db,
                       leavesOnly ? "SELECT pageno FROM dbstat WHERE name = ?1 AND pagetype = 'leaf' ORDER BY path"
                                  : "SELECT pageno FROM dbstat WHERE name = ?1 ORDER BY pageno",
                       -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, name, -1, SQLITE_STATIC);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
        pages << sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return pages;
}

// Makes b-tree pages of an index unreadable: their page type byte.
bool damagePages(const QString &path, const QList<int> &pages)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    for (int page : pages)
        if (!file.seek(qint64(page - 1) * 4096) || file.write(QByteArray(1, '\x01')) != 1)
            return false;
    return true;
}

QByteArray pageTypes(const QString &path, const QList<int> &pages)
{
    QFile file(path);
    QByteArray types;
    if (file.open(QIODevice::ReadOnly))
        for (int page : pages)
            types += file.seek(qint64(page - 1) * 4096) ? file.read(1) : QByteArray();
    return types;
}

bool restorePageTypes(const QString &path, const QList<int> &pages, const QByteArray &types)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || types.size() != pages.size())
        return false;
    for (qsizetype i = 0; i < pages.size(); ++i)
        if (!file.seek(qint64(pages[i] - 1) * 4096) || file.write(types.mid(i, 1)) != 1)
            return false;
    return true;
}

} // namespace

class TestMainWindowFailures : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        Globals::resetProgramState();
        controls::Modal::setTestMode(true);
    }

    void failedFilterSwitch_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("message");
        QTest::newRow("AD_SEL root page damaged") << "root"
                                                  << "Die Tabelle \"ADRE\" ist beschädigt";
        QTest::newRow("later AD_SEL pages damaged") << "leaves"
                                                    << "Die Tabelle \"ADRE\" ist beschädigt";
    }

    // A switch that fails shows its error and puts back what it changed:
    // "Aus" down, red lamp, menu check on "Filter aus", the count of all,
    // the whole list.
    void failedFilterSwitch()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, message);
        constexpr int total = 3000;
        TempProgramDir dir;
        dir.createAllTables();
        fillAddresses(dir, total);
        const QString adre = dir.file("ADRE.FFD");
        const QList<int> pages = pagesOf(adre, "AD_SEL");
        QVERIFY(pages.size() > 2);
        QVERIFY(damagePages(adre, fixture == "root" ? pages.mid(0, 1) : pages.mid(2)));
        Globals::ProgramDir = dir.path();
        TfrmMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(shownErrors(), QStringList());
        QCOMPARE(child<controls::DbGrid>(window, "gridAdre")->gridModel()->rowCount(), total);
        child<controls::DbGrid>(window, "gridAdre")->setFocus();
        QTest::keyClick(child<controls::DbGrid>(window, "gridAdre"), Qt::Key_Down);
        const int current = window.tblAdre().fieldByName("ADRE_ID").asInteger();

        QTest::mouseClick(child<QToolButton>(window, "pbFilterOn"), Qt::LeftButton);
        const QStringList errors = shownErrors();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(message), qPrintable(errors.first()));
        QVERIFY(child<QToolButton>(window, "pbFilterOff")->isChecked());
        QVERIFY(!child<QToolButton>(window, "pbFilterOn")->isChecked());
        QVERIFY(child<QAction>(window, "mnpFilterOff")->isChecked());
        QVERIFY(!child<controls::Lamp>(window, "imgFilterOff")->isHidden());
        QVERIFY(child<controls::Lamp>(window, "imgFilterOn")->isHidden());
        QCOMPARE(child<QLabel>(window, "lblAnzahl")->text(), QStringLiteral("Alle %1").arg(total));
        QCOMPARE(child<controls::DbGrid>(window, "gridAdre")->gridModel()->rowCount(), total);
        QCOMPARE(window.tblAdre().indexName(), QStringLiteral("AD_ID"));
        QCOMPARE(window.tblAdre().fieldByName("ADRE_ID").asInteger(), current);

        // The menu item's shortcut fails the same way and leaves the same state.
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        QTest::keyClick(focused, Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(shownErrors().size(), 1);
        QVERIFY(child<QAction>(window, "mnpFilterOff")->isChecked());
        QVERIFY(child<QToolButton>(window, "pbFilterOff")->isChecked());
    }

    // Names the list could not read stay blank, with one error box however
    // often they are painted; once the file reads again, the next move of
    // the cursor brings them.
    void namesReadAgainAfterAFailedRead()
    {
        constexpr int total = 3000;
        TempProgramDir dir;
        dir.createAllTables();
        fillAddresses(dir, total);
        const QString adre = dir.file("ADRE.FFD");
        const QList<int> leaves = pagesOf(adre, "ADRE", true);
        QVERIFY(leaves.size() > 10);
        // The records at the end of the list.
        const QList<int> damaged = leaves.mid(leaves.size() - 3);
        const QByteArray intact = pageTypes(adre, damaged);
        Globals::ProgramDir = dir.path();
        TfrmMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *grid = window.findChild<controls::DbGrid *>(QStringLiteral("gridAdre"));
        QVERIFY(grid);
        QAbstractItemModel *model = grid->model();
        QCOMPARE(model->rowCount(), total);
        const QModelIndex last = model->index(total - 1, 0);
        QCOMPARE(model->data(model->index(0, 0)).toString(), QStringLiteral("Adresse 00000"));
        QCOMPARE(shownErrors(), QStringList());

        QVERIFY(damagePages(adre, damaged));
        QCOMPARE(model->data(last).toString(), QString());
        QCOMPARE(model->data(model->index(total - 2, 0)).toString(), QString());
        QCOMPARE(model->data(model->index(total - BlockRows - 1, 0)).toString(), QString());
        const QStringList errors = shownErrors();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(QStringLiteral("beschädigt")), qPrintable(errors.first()));

        QVERIFY(restorePageTypes(adre, damaged, intact));
        // The program's connection forgets the pages it read.
        data::Session::instance().connect(adre, QStringLiteral("ADRE"))->exec(QStringLiteral("PRAGMA shrink_memory"));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(model->data(last).toString(), QStringLiteral("Adresse %1").arg(total - 1, 5, 10, QLatin1Char('0')));
        QCOMPARE(shownErrors(), QStringList());
    }

    void tableLacksWhatTheWindowNeeds_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("no ADRE_NAME") << "ALTER TABLE ADRE DROP COLUMN ADRE_NAME"
                                      << "das Feld \"ADRE_NAME\" fehlt";
        QTest::newRow("no ADRE_MEMO") << "ALTER TABLE ADRE DROP COLUMN ADRE_MEMO"
                                      << "das Feld \"ADRE_MEMO\" fehlt";
        QTest::newRow("no ADRE_REF") << "ALTER TABLE ADRE DROP COLUMN ADRE_REF"
                                     << "das Feld \"ADRE_REF\" fehlt";
        QTest::newRow("no AD_SEL") << "DROP INDEX AD_SEL"
                                   << "der Index \"AD_SEL\" (ADRE_SEL, ADRE_ID) fehlt";
    }

    // The window refuses to open over a table without a field or index it
    // needs, naming it, instead of failing while painting or dropping what
    // the user types; nothing is written.
    void tableLacksWhatTheWindowNeeds()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        TempProgramDir dir;
        dir.createAllTables();
        fillAddresses(dir, 20);
        dir.exec("ADRE", {change});
        Globals::ProgramDir = dir.path();
        QFile file(dir.file("ADRE.FFD"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        QString error;
        try {
            TfrmMain window;
            window.show();
        } catch (const data::DatabaseError &e) {
            error = e.message();
        }
        QVERIFY2(error.startsWith(QStringLiteral("Die Tabelle \"ADRE\" kann nicht geöffnet werden: ")),
                 qPrintable(error));
        QVERIFY2(error.contains(message), qPrintable(error));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        QVERIFY(!QFile::exists(Globals::settingsFileName()));
    }
};

int main(int argc, char **argv)
{
    TourbuchApplication app(argc, argv);
    TestMainWindowFailures test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainwin_failures.moc"
