// tourbuch-db: the command-line companion of the address directory.

#include "Commands.h"
#include "Console.h"

#include "common/AppError.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <optional>

using namespace tourbuchdb;

namespace {

// Builds the help block for one command: a heading with its name and synopsis, then each
// description line indented by six spaces.
QString commandUsage(const Command &command)
{
    QString text =
        QStringLiteral("  tourbuch-db %1 %2\n").arg(QLatin1String(command.name), QString::fromUtf8(command.synopsis));
    const QStringList lines = QString::fromUtf8(command.description).split(QLatin1Char('\n'));
    for (const QString &line : lines)
        text += QStringLiteral("      ") + line + QLatin1Char('\n');
    return text;
}

QString usage()
{
    QString text = QStringLiteral("Aufruf: tourbuch-db BEFEHL [ARGUMENTE]\n"
                                  "Werkzeug zur Adressdatenbank von JOX - Live-Veranstalter \"Orbenland\".\n\n"
                                  "Befehle:\n");
    // Each command's block is followed by a blank line.
    for (const Command &command : commands)
        text += commandUsage(command) + QLatin1Char('\n');
    text += QStringLiteral("  tourbuch-db --help | tourbuch-db BEFEHL --help\n"
                           "      zeigt diesen Text bzw. die Hilfe zu einem Befehl.\n\n"
                           "Exit-Status: 0 erfolgreich, 1 Fehler, 2 falscher Aufruf.\n");
    return text;
}

// Exact, case-sensitive linear lookup. A nullptr result makes dispatch print the usage text and
// return exit code 2.
const Command *findCommand(const QString &name)
{
    for (const Command &command : commands)
        if (name == QLatin1String(command.name))
            return &command;
    return nullptr;
}

bool isHelp(const QString &argument)
{
    return argument == QLatin1String("--help") || argument == QLatin1String("-h");
}

ExitCode dispatch(QStringList arguments)
{
    // With no arguments at all, the usage text goes to stderr as a usage error, not to stdout.
    if (arguments.isEmpty()) {
        standardError() << usage();
        return ExitCode::Usage;
    }
    // Help is recognized only as the very first argument, or as the only argument after a command.
    // "search dir --help" is handed to the command itself.
    if (isHelp(arguments.first())) {
        standardOutput() << usage();
        return ExitCode::Ok;
    }
    // The command name is removed, so run receives only its own arguments.
    const QString name = arguments.takeFirst();
    const Command *command = findCommand(name);
    if (!command) {
        standardError() << QStringLiteral("Unbekannter Befehl \"%1\".\n\n").arg(name) << usage();
        return ExitCode::Usage;
    }
    if (arguments.size() == 1 && isHelp(arguments.first())) {
        standardOutput() << QStringLiteral("Aufruf:\n") << commandUsage(*command);
        return ExitCode::Ok;
    }
    // What the command printed so far stays before its error.
    const auto failure = [](ExitCode exitCode, const QString &text) {
        standardOutput().flush();
        standardError() << text;
        return exitCode;
    };
    try {
        // Only UsageError repeats the command's usage text. Any other AppError or std::exception
        // becomes exit 1, and anything else propagates out of main.
        return command->run(arguments);
    } catch (const UsageError &e) {
        return failure(ExitCode::Usage,
                       QStringLiteral("Fehler: %1\n\nAufruf:\n").arg(e.message()) + commandUsage(*command));
    } catch (const AppError &e) {
        return failure(ExitCode::Failure, QStringLiteral("Fehler: %1\n").arg(e.message()));
    } catch (const std::exception &e) {
        return failure(ExitCode::Failure, QStringLiteral("Fehler: %1\n").arg(QString::fromLocal8Bit(e.what())));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // Pictures and fonts need a GUI application, but never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a runtime directory from the session Qt warns on every call;
    // a private one for this run keeps the output to what the command says.
    std::optional<QTemporaryDir> runtimeDir;
    // The temporary directory is declared in main's scope before the application, so it outlives
    // the application and QTemporaryDir removes it on exit.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        runtimeDir.emplace(QDir::tempPath() + QStringLiteral("/tourbuch-db-runtime-XXXXXX"));
        // If creation fails, the variable stays unset and Qt merely warns.
        if (runtimeDir->isValid())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir->path()));
    }
    // Created only after the environment is adjusted, because the platform and runtime directory
    // are read during construction.
    QGuiApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    // Drops the program name so dispatch sees only the command and its arguments.
    arguments.removeFirst();
    const ExitCode exitCode = dispatch(arguments);
    // Both streams are flushed before returning, so buffered text is not lost when the process
    // exits.
    standardOutput().flush();
    standardError().flush();
    return int(exitCode);
}
