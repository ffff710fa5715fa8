// The program's main window on a directory made by import shows what it
// shows on the directory the CSV files came from.

#include "Child.h"
#include "ToolRun.h"
#include "app/Globals.h"
#include "controls/DbGrid.h"
#include "controls/Modal.h"
#include "data/Session.h"
#include "mainwin/TourbuchMain.h"
#include "richtext/DbRichText.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace {

int runTool(const QStringList &arguments)
{
    return runTourbuchDb(arguments, 300000).exitCode;
}

struct Screen {
    QStringList names;        // the list, top to bottom
    QStringList descriptions; // the text pane for each of them
    QStringList filtered;     // the list with the filter on
};

Screen whatTheWindowShows(const QString &dir)
{
    Globals::resetProgramState();
    Globals::ProgramDir = QDir(dir).absolutePath() + QLatin1Char('/');
    data::Session::instance().setAlias(QStringLiteral("Tourbuch"), Globals::ProgramDir);
    Screen screen;
    auto w = std::make_unique<TfrmMain>();
    w->show();
    QApplication::processEvents();
    controls::DbGrid *grid = child<controls::DbGrid>(w, "gridAdre");
    QAbstractItemModel *model = grid->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        screen.names << model->data(model->index(row, 0)).toString();
        grid->setCurrentIndex(model->index(row, 0));
        QApplication::processEvents();
        screen.descriptions << child<richtext::DbRichText>(w, "DBWPRichTextMain")->toPlainText();
    }
    QTest::mouseClick(child<QToolButton>(w, "pbFilterOn"), Qt::LeftButton);
    QApplication::processEvents();
    for (int row = 0; row < model->rowCount(); ++row)
        screen.filtered << model->data(model->index(row, 0)).toString();
    w->close();
    return screen;
}

} // namespace

class TestTransferProgram : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { controls::Modal::setTestMode(true); }
    void importedDirectoryLooksTheSame();
};

void TestTransferProgram::importedDirectoryLooksTheSame()
{
    QTemporaryDir work;
    const QString original = work.filePath(QStringLiteral("original"));
    const QString csv = work.filePath(QStringLiteral("csv"));
    const QString imported = work.filePath(QStringLiteral("imported"));
    QCOMPARE(runTool({"demo", original}), 0);
    QCOMPARE(runTool({"dump", original, csv}), 0);
    QCOMPARE(runTool({"import", csv, imported}), 0);
    // The same filter on both sides. Only the postal codes restrict it: the
    // category choices are the user's and not in the CSV files.
    for (const QString &dir : {original, imported}) {
        QFile ini(QDir(dir).filePath(QStringLiteral("Tourbuch.Ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[FILTER]\r\nAlle PLZ=0\r\nPLZ von=10000\r\nPLZ bis=59999\r\n");
        ini.close();
        QCOMPARE(runTool({"filter", dir}), 0);
    }

    const Screen before = whatTheWindowShows(original);
    const Screen after = whatTheWindowShows(imported);
    QCOMPARE(after.names.size(), 300);
    QCOMPARE(after.names, before.names);
    QCOMPARE(after.descriptions, before.descriptions);
    QVERIFY(after.descriptions.count(QString()) < 300);
    QCOMPARE(after.filtered, before.filtered);
    QVERIFY(after.filtered.size() > 0 && after.filtered.size() < 300);
}

QTEST_MAIN(TestTransferProgram)
#include "tst_transfer_program.moc"
