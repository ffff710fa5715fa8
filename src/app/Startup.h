#pragma once
// The program's first and last steps: the program directory, the database
// name, and the order in which the long-lived windows are destroyed.

#include "common/AppError.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

namespace data {
class DirectoryLock;
}

namespace Startup {

// Preparing the program directory failed; the program cannot start.
// The message is "I/O error %d".
class StartupError : public AppError {
public:
    explicit StartupError(int code) : AppError(QStringLiteral("I/O error %1").arg(code)), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};

// Another program works on the program directory, or an interrupted import
// cannot be finished or undone there; this one must not start. The message
// says which and how to go on.
class DirectoryInUse : public AppError {
public:
    using AppError::AppError;
};

// The running executable's full path.
QString executablePath(const char *argv0);

// Sets ProgramDir to the executable's directory (with trailing separator),
// makes it the working directory and binds the database name "Tourbuch" to
// it. Throws StartupError with the system's error code when the directory
// cannot be entered.
void SetupDatabaseAlias(const QString &executableFile);

// Takes the program directory for this run, before any window or table
// exists. Throws DirectoryInUse while another program holds it. A directory
// we cannot write in is used without the lock: nothing can be stored there
// anyway. When the previous run did not end cleanly, every table file is
// checked for damage as it is first opened. An import that died while
// replacing the table files is finished or undone first; the returned line
// says which (empty when there was none).
QString lockProgramDirectory(data::DirectoryLock &lock);

// A request to end the process (SIGTERM, SIGINT, SIGHUP: a logout, a
// shutdown) ends the event loop, so the program shuts down as if its main
// window were closed: edits and settings are stored, the lock is released.
void quitOnTerminationRequest();

inline constexpr const char *ApplicationTitle = "JOX - Live-Veranstalter \"Orbenland\"";

// The windows that live for the whole run, in the order they were created.
// At shutdown each is hidden (so its hide handler stores its placement) and
// destroyed, the most recently created first.
class LongLivedWindows {
public:
    LongLivedWindows() = default;
    ~LongLivedWindows() { destroyAll(); }
    LongLivedWindows(const LongLivedWindows &) = delete;
    LongLivedWindows &operator=(const LongLivedWindows &) = delete;

    void adopt(std::unique_ptr<QWidget> window);
    void destroyAll();
    int count() const { return int(m_windows.size()); }

private:
    std::vector<std::unique_ptr<QWidget>> m_windows;
};

} // namespace Startup
