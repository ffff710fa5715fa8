// Start-up and shutdown: the program directory, the order in which the
// long-lived windows go, and the main window's life from creation to the
// settings written at its end.

#include "Child.h"
#include "TableRows.h"
#include "TempProgramDir.h"
#include "app/Application.h"
#include "app/Globals.h"
#include "app/IniFile.h"
#include "app/Startup.h"
#include "controls/Modal.h"
#include "data/Session.h"
#include "mainwin/TourbuchMain.h"

#include <QDir>
#include <QLabel>
#include <QTest>
#include <cerrno>
#include <unistd.h>

namespace {

// Records the order of hide and destroy events of the windows it stands for.
QStringList events;

// Each instance appends to the shared events list when it is hidden and when it is destroyed, so a
// test can read back the teardown order. A window that was never shown gets no hide event and
// records only its destroy.
class RecordingWindow : public QWidget {
public:
    explicit RecordingWindow(QString name) : m_name(std::move(name)) {}
    ~RecordingWindow() override { events << m_name + ":destroy"; }

protected:
    void hideEvent(QHideEvent *) override { events << m_name + ":hide"; }

private:
    QString m_name;
};

// Writes count rows into the ADRE table of dir. For example, i = 7 gives the name "Adresse 007",
// because the number is padded to three digits, and gives 507 as the second argument.
void fillAddresses(const TempProgramDir &dir, int count)
{
    TableRows adre(QStringLiteral("ADRE"));
    for (int i = 0; i < count; ++i)
        adre.add(
            address(i, 500 + i, QStringLiteral("Adresse %1").arg(i, 3, 10, QLatin1Char('0')), 0, QVariant(), 0, 0, 0));
    adre.writeTo(dir);
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test. It clears the global program state so that ProgramDir, AddressTotal
    // and Filter set by one test do not carry into the next. It also switches Modal into test
    // mode, unlike the message box test, which switches it off to get real boxes.
    void init()
    {
        Globals::resetProgramState();
        controls::Modal::setTestMode(true);
    }

    // SetupDatabaseAlias is given a file path inside dir and is called while another directory is
    // current. It must set ProgramDir to that file's directory with a trailing slash and make it
    // the working directory. Table names must then resolve to files there, with .FFD added only
    // when missing: ADRE becomes ADRE.FFD, and STUD.FFD stays as it is.
    void programDirectoryBecomesWorkingDirectory()
    {
        TempProgramDir dir;
        const QString before = QDir::currentPath();
        QDir::setCurrent(QDir::tempPath()); // as if started from a shortcut elsewhere
        Startup::SetupDatabaseAlias(dir.file("Tourbuch"));
        QCOMPARE(Globals::ProgramDir, dir.path());
        QVERIFY(Globals::ProgramDir.endsWith('/'));
        QCOMPARE(QDir::current().canonicalPath(), QDir(dir.path()).canonicalPath());
        QCOMPARE(data::Session::instance().tableFilePath("Tourbuch", "ADRE"), dir.file("ADRE.FFD"));
        QCOMPARE(data::Session::instance().tableFilePath("Tourbuch", "STUD.FFD"), dir.file("STUD.FFD"));
        // No engine files are written.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
        // Restores the working directory so the tests that follow start from where this one began.
        QDir::setCurrent(before);
    }

    // A program path whose directory does not exist must throw StartupError carrying errno ENOENT
    // and the message "I/O error " followed by that number. No settings file may be left behind.
    void unreachableDirectoryStopsStartup()
    {
        TempProgramDir dir;
        const QString missing = dir.file("fehlt/Tourbuch");
        try {
            Startup::SetupDatabaseAlias(missing);
            QFAIL("no error");
        } catch (const Startup::StartupError &e) {
            QCOMPARE(e.code(), ENOENT);
            QCOMPARE(e.message(), QStringLiteral("I/O error %1").arg(ENOENT));
        }
        QVERIFY(!QFile::exists(dir.file("Tourbuch.Ini")));
    }

    // Three windows are adopted in the order main, text, picture, and the container is destroyed
    // at the closing brace. The expected list shows the reverse order of adoption, with each shown
    // window hidden before it is destroyed.
    void windowsGoNewestFirstHiddenBeforeDestroyed()
    {
        events.clear();
        {
            Startup::LongLivedWindows windows;
            auto main = std::make_unique<RecordingWindow>("main");
            main->show();
            windows.adopt(std::move(main));
            windows.adopt(std::make_unique<RecordingWindow>("text")); // never shown
            auto picture = std::make_unique<RecordingWindow>("picture");
            picture->show();
            windows.adopt(std::move(picture));
            QCOMPARE(windows.count(), 3);
        }
        QCOMPARE(events, QStringList({"picture:hide", "picture:destroy", "text:destroy", "main:hide", "main:destroy"}));
    }

    // Follows one main window from creation to destruction over twelve addresses. Creation counts
    // the rows and only reads settings. Showing with no settings file gives placement 12,9, size
    // 634x342 and a list 200 wide. Closing stores the placement and list width, while the filter
    // is stored only at destruction. A second window then opens where the first ended.
    void mainWindowLifecycle()
    {
        TempProgramDir dir;
        dir.createAllTables();
        fillAddresses(dir, 12);
        Globals::ProgramDir = dir.path();

        auto window = std::make_unique<TfrmMain>();
        QCOMPARE(Globals::AddressTotal, 12);
        QCOMPARE(child<QLabel>(window, "lblAnzahl")->text(), QString("Alle 12"));
        // Creation reads the settings but writes nothing.
        QVERIFY(!QFile::exists(Globals::settingsFileName()));

        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(window->windowTitle(), QString::fromUtf8("JOX - Live-Veranstalter \"Orbenland\" 5.0"));
        QCOMPARE(window->frameGeometry().topLeft(), QPoint(12, 9));
        QCOMPARE(window->frameGeometry().size(), QSize(634, 342));
        QCOMPARE(child<QWidget>(window, "pnlLinks")->width(), 200);

        window->move(40, 50);
        window->close(); // hides: placement and list width are stored
        IniFile ini(Globals::settingsFileName());
        QCOMPARE(ini.readInteger("HAUPTFENSTER", "Position X", -1), 40);
        QCOMPARE(ini.readInteger("HAUPTFENSTER", "Position Y", -1), 50);
        QCOMPARE(ini.readInteger("HAUPTFENSTER", "Breite", -1), 634);
        QCOMPARE(ini.readInteger("HAUPTFENSTER", "Breite Verzeichnis", -1), 200);
        QCOMPARE(ini.readString("FILTER", "PLZ bis", QString()), QString()); // not before the end

        Globals::Filter.plzFrom = 4711;
        window.reset(); // destruction saves the settings
        QCOMPARE(ini.readInteger("FILTER", "PLZ von", -1), 4711);
        const QList<QPair<QString, QString>> keys{{"NOTIZEN", "Immer im Vordergrund"},
                                                  {"TEXTE", "Immer im Vordergrund"},
                                                  {"BILDER", "Immer im Vordergrund"},
                                                  {"FILTER", "Alle Adresstypen"},
                                                  {"FILTER", "Alle Grossraeume"},
                                                  {"FILTER", "Alle Stilrichtungen"},
                                                  {"FILTER", "Alle Lokaltypen"},
                                                  {"FILTER", "Alle PLZ"},
                                                  {"FILTER", "PLZ von"},
                                                  {"FILTER", "PLZ bis"},
                                                  {"DRUCKER", "Rand links"},
                                                  {"DRUCKER", "Rand rechts"},
                                                  {"DRUCKER", "Rand oben"},
                                                  {"DRUCKER", "Rand unten"}};
        // Every listed key must have a non-empty value after destruction, and a failure names the
        // section and key.
        for (const auto &[section, key] : keys)
            QVERIFY2(!ini.readString(section, key, QString()).isEmpty(), qPrintable(section + "/" + key));

        // The next start opens where the last one ended.
        auto again = std::make_unique<TfrmMain>();
        again->show();
        QVERIFY(QTest::qWaitForWindowExposed(again.get()));
        QCOMPARE(again->frameGeometry().topLeft(), QPoint(40, 50));
        QCOMPARE(Globals::Filter.plzFrom, 4711);
    }

    // With an empty program directory, constructing the main window must throw DatabaseError whose
    // message names ADRE. Neither the table file nor the settings file may be created.
    void missingAddressTableIsReported()
    {
        TempProgramDir dir;
        Globals::ProgramDir = dir.path();
        try {
            TfrmMain window;
            // Reached only if construction did not throw.
            QFAIL("no error");
        } catch (const data::DatabaseError &e) {
            QVERIFY2(e.message().contains("ADRE"), qPrintable(e.message()));
        }
        QVERIFY(!QFile::exists(dir.file("ADRE.FFD")));
        QVERIFY(!QFile::exists(Globals::settingsFileName()));
    }
};

int main(int argc, char **argv)
{
    // The application object must exist before any widget is created. qExec then runs each private
    // slot, with init called before each one.
    TourbuchApplication app(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startup.moc"
