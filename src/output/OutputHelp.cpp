/*
 * Picks the help file and opens a topic of it over a window, and reads the output page margins
 * from the program-wide settings.
 */
#include "OutputHelp.h"

#include "app/Application.h"
#include "app/Globals.h"
#include "controls/HelpViewer.h"

namespace output {

void showHelp(QWidget *window, int context)
{
    const auto *app = qobject_cast<TourbuchApplication *>(QCoreApplication::instance());
    // The application's own help file when it names one, else Tourbuch.hlp in the program
    // directory.
    const QString helpFile =
        app && !app->helpFile().isEmpty() ? app->helpFile() : Globals::ProgramDir + QStringLiteral("Tourbuch.hlp");
    controls::HelpViewer::showTopic(window, helpFile, context);
}

Margins settingsMargins()
{
    return Margins{Globals::MarginLeft, Globals::MarginRight, Globals::MarginTop, Globals::MarginBottom};
}

} // namespace output
