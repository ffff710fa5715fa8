/*
 * Prepares and ends the run. It finds the executable and makes its directory both the working
 * directory and the directory bound to the database name. It takes the directory lock and finishes
 * or undoes an interrupted table swap. Termination signals become a quit of the event loop through
 * a self-pipe: the handler only writes one byte, and a QSocketNotifier on the read end calls
 * QCoreApplication::quit. Long-lived windows are destroyed newest first.
 */
#include "Startup.h"

#include "Globals.h"
#include "data/DirectoryLock.h"
#include "data/Session.h"
#include "data/DatabaseError.h"
#include "data/TableSwap.h"

#include <QDir>
#include <QFileInfo>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace Startup {

QString executablePath(const char *argv0)
{
    // /proc/self/exe gives the real binary with links resolved. The fallback makes argv[0]
    // absolute against the current directory, so it only finds the executable while the working
    // directory is still the one the program started in, before SetupDatabaseAlias changes it.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    if (self.exists())
        return self.canonicalFilePath();
    return QFileInfo(QString::fromLocal8Bit(argv0)).absoluteFilePath();
}

void SetupDatabaseAlias(const QString &executableFile)
{
    QString dir = QFileInfo(executableFile).absolutePath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    Globals::ProgramDir = dir;
    // The working directory becomes the program directory before any file is
    // touched, so the help file and the tables are found there.
    QString withoutSeparator = dir;
    // The trailing separator is dropped except for the root alone: "/opt/app/" becomes "/opt/app",
    // while "/" stays "/".
    if (withoutSeparator.size() > 1)
        withoutSeparator.chop(1);
    if (::chdir(QFile::encodeName(withoutSeparator).constData()) != 0)
        throw StartupError(errno);
    // Our table store needs no alias script: the database name is bound to
    // the directory in the session itself, and no engine files are written.
    data::Session::instance().setAlias(QStringLiteral("Tourbuch"), Globals::ProgramDir);
}

QString lockProgramDirectory(data::DirectoryLock &lock)
{
    const QDir directory(lock.directory());
    switch (lock.tryLock()) {
    case data::DirectoryLock::State::HeldByOther:
        // When another process holds the lock, a pending table swap selects the import-running
        // message instead of the lock holder's message.
        throw DirectoryInUse(data::TableSwap::pending(directory) ? data::DirectoryLock::importRunningMessage()
                                                                 : lock.heldByOtherMessage());
    case data::DirectoryLock::State::NotWritable:
        if (data::TableSwap::pending(directory))
            throw DirectoryInUse(
                QStringLiteral("Ein abgebrochenes Einlesen in \"%1\" lässt sich ohne Schreibrecht im Verzeichnis "
                               "weder abschließen noch rückgängig machen. Bitte das Schreibrecht herstellen und "
                               "das Programm erneut starten.")
                    .arg(QDir::toNativeSeparators(directory.path())));
        // Without write access and with nothing to recover, the run goes on unlocked; the empty
        // string means there is no recovery line.
        return QString();
    case data::DirectoryLock::State::Locked:
        break;
    }
    if (lock.previousRunEndedUncleanly())
        data::Session::instance().setCheckOnFirstOpen(true);
    try {
        // Any database error while finishing or undoing the swap becomes DirectoryInUse, so the
        // program refuses to start.
        return data::TableSwap::recover(directory).message;
    } catch (const data::DatabaseError &e) {
        throw DirectoryInUse(e.message());
    }
}

namespace {
// A value of -1 means the pipe does not exist yet; once it is created, later calls return at once.
int terminationPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe calls here; the event loop does the rest.
    [[maybe_unused]] const ssize_t written = ::write(terminationPipe[1], &byte, 1);
}
} // namespace

void quitOnTerminationRequest()
{
    // If pipe2 fails, no handler is installed and the signals keep their default action.
    // O_NONBLOCK keeps the handler's write from blocking when the pipe is full, and it ends the
    // drain loop below once the pipe is empty.
    if (terminationPipe[0] >= 0 || ::pipe2(terminationPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(terminationPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        char byte;
        // All pending bytes are drained, so several signals in a row lead to one quit.
        while (::read(terminationPipe[0], &byte, 1) > 0) {
        }
        notifier->setEnabled(false);
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

void LongLivedWindows::adopt(std::unique_ptr<QWidget> window)
{
    m_windows.push_back(std::move(window));
}

void LongLivedWindows::destroyAll()
{
    while (!m_windows.empty()) {
        // The window is moved out and popped before it is hidden, so the vector no longer refers
        // to it while its hide handler and destructor run.
        std::unique_ptr<QWidget> window = std::move(m_windows.back());
        m_windows.pop_back();
        if (window && window->isVisible())
            window->hide();
        window.reset();
    }
}

} // namespace Startup
