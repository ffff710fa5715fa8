// Entry point: prepares the program directory, creates the windows that live
// for the whole run, runs the event loop and shuts down in order.

#include "app/Application.h"
#include "app/Globals.h"
#include "app/Startup.h"
#include "controls/Modal.h"
#include "data/DirectoryLock.h"
#include "data/IntegrityCheck.h"
#include "data/Session.h"
#include "data/SafetyCopy.h"
#include "detail/DispBild.h"
#include "detail/DispText.h"
#include "mainwin/TourbuchMain.h"
#include "controls/ErrorBoundary.h"

#include <QDateTime>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    Globals::resetProgramState();
    try {
        Startup::SetupDatabaseAlias(Startup::executablePath(argv[0]));
    } catch (const Startup::StartupError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        QApplication app(argc, argv);
        controls::Modal::setApplicationTitle(QString::fromLatin1(Startup::ApplicationTitle));
        controls::Modal::error(nullptr, e.message());
        return 1;
    }

    TourbuchApplication app(argc, argv);
    app.setTitle(QString::fromLatin1(Startup::ApplicationTitle));
    // The help file is the one beside the program (Globals::helpFileName).
    app.setQuitOnLastWindowClosed(false);

    // Held until the last setting is written; outlives every window.
    data::DirectoryLock directoryLock(Globals::ProgramDir);
    const QDateTime runStarted = QDateTime::currentDateTime();
    try {
        const QString recovered = Startup::lockProgramDirectory(directoryLock);
        if (!recovered.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(recovered));
            controls::Modal::information(nullptr, recovered);
        }
        const QString skippedCopy = data::SafetyCopy::takeNotice(QDir(Globals::ProgramDir));
        if (!skippedCopy.isEmpty())
            controls::Modal::information(nullptr, skippedCopy);
    } catch (const Startup::DirectoryInUse &e) {
        std::fprintf(stderr, "%s\n", e.what());
        controls::Modal::error(nullptr, e.message());
        return 1;
    }

    Startup::LongLivedWindows windows;
    TfrmMain *mainWindow = nullptr;
    const bool created = controls::guarded([&] {
        auto main = std::make_unique<TfrmMain>();
        mainWindow = main.get();
        windows.adopt(std::move(main));
        auto text = std::make_unique<TfrmDispText>();
        auto picture = std::make_unique<TfrmDispBild>(&mainWindow->Table());
        mainWindow->setDetailWindows(text.get(), picture.get());
        windows.adopt(std::move(text));
        windows.adopt(std::move(picture));
    });
    if (!created) {
        // Without the address table there is nothing to show.
        return 1;
    }

    mainWindow->show();
    Startup::quitOnTerminationRequest();
    // Damage found after a clean run too, once the window is there; the
    // check reads over connections of its own and holds up nothing.
    data::IntegrityCheck integrityCheck(Globals::ProgramDir);
    QObject::connect(&integrityCheck, &data::IntegrityCheck::damageFound, mainWindow,
                     [mainWindow](const QString &table, const QString &path, const QString &finding) {
                         if (!data::Session::instance().damage(path).isEmpty())
                             return; // already said
                         const QString message = data::damagedTableMessage(table, path, finding);
                         data::Session::instance().markDamaged(path, message);
                         controls::Modal::error(mainWindow, message);
                     });
    QTimer::singleShot(0, &integrityCheck, [&integrityCheck] { integrityCheck.start(); });
    const int rc = app.exec();

    // No engine working files to delete here: the SQLite store writes no
    // alias script, user or log files of its own.
    // The notes window, made last, goes first.
    mainWindow->destroyNotesWindow();
    windows.destroyAll();
    // Every table is closed; the lock still keeps others out.
    if (directoryLock.isLocked())
        data::SafetyCopy::afterRun(QDir(Globals::ProgramDir), runStarted);
    return rc;
}
