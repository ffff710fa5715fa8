// Entry point: prepares the program directory, creates the windows that live
// for the whole run, runs the event loop and shuts down in order.

#include "app/Application.h"
#include "app/Globals.h"
#include "app/Startup.h"
#include "controls/Modal.h"
#include "data/DirectoryLock.h"
#include "detail/DispBild.h"
#include "detail/DispText.h"
#include "mainwin/TourbuchMain.h"

#include <QMessageBox>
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
    try {
        Startup::lockProgramDirectory(directoryLock);
    } catch (const Startup::DirectoryInUse &e) {
        std::fprintf(stderr, "%s\n", e.what());
        controls::Modal::error(nullptr, e.message());
        return 1;
    }

    Startup::LongLivedWindows windows;
    TfrmMain *mainWindow = nullptr;
    const bool created = TourbuchApplication::guarded([&] {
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
    const int rc = app.exec();

    // No engine working files to delete here: the SQLite store writes no
    // alias script, user or log files of its own.
    // The notes window, made last, goes first.
    mainWindow->destroyNotesWindow();
    windows.destroyAll();
    return rc;
}
