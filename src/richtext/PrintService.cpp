/*
 * Tells whether a CUPS print service is set up and, if so, whether it answers. serverName picks
 * the server the way CUPS clients do: CUPS_SERVER, then a ServerName line in client.conf, then an
 * existing local socket, then "localhost" if /etc/cups exists. On Unix, printService then tries a
 * real connection: a Unix-domain socket for a path, or TCP for a host and port. The Socket wrapper
 * closes each descriptor when the attempt ends, whichever way it ends. On other systems, any
 * configured server counts as reachable without a connection attempt.
 */
#include "PrintService.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace richtext {

namespace {

// The server as CUPS clients choose it; empty when none is set up.
QString serverName()
{
    const QString named = qEnvironmentVariable("CUPS_SERVER").trimmed();
    if (!named.isEmpty())
        return named;
    QFile config(QStringLiteral("/etc/cups/client.conf"));
    if (config.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!config.atEnd()) {
            // A line counts only if it is exactly two words after collapsing whitespace, so lines
            // with trailing comments or extra words are skipped; the first match wins.
            const QStringList words = QString::fromUtf8(config.readLine()).simplified().split(QLatin1Char(' '));
            if (words.size() == 2 && words[0].compare(QLatin1String("ServerName"), Qt::CaseInsensitive) == 0)
                return words[1];
        }
    }
    for (const char *socket : {"/run/cups/cups.sock", "/var/run/cups/cups.sock"})
        if (QFileInfo::exists(QString::fromLatin1(socket)))
            return QString::fromLatin1(socket);
    if (QFileInfo::exists(QStringLiteral("/etc/cups")))
        return QStringLiteral("localhost");
    return QString();
}

#ifdef Q_OS_UNIX
// A socket closed on every way out.
class Socket {
public:
    // A negative fd, from a failed ::socket call, is kept and simply not closed.
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Copying is removed so each descriptor is closed exactly once.
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

bool connectsLocal(const QByteArray &path)
{
    sockaddr_un address{};
    // The path must leave room for a terminating zero in sun_path; the zero-initialized address
    // supplies it.
    if (path.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    return socket.fd() >= 0
           && ::connect(socket.fd(), reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
}

bool connectsRemote(const QByteArray &host, const QByteArray &port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    // On failure nothing was allocated, so there is nothing to free.
    if (::getaddrinfo(host.constData(), port.constData(), &hints, &found) != 0)
        return false;
    bool reached = false;
    for (const addrinfo *at = found; at && !reached; at = at->ai_next) {
        // Non-blocking so a silent host cannot hold the connect call; each address is tried in the
        // order getaddrinfo returns.
        const Socket socket(::socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, at->ai_protocol));
        if (socket.fd() < 0)
            continue;
        if (::connect(socket.fd(), at->ai_addr, at->ai_addrlen) == 0) {
            reached = true;
            break;
        }
        // Errors other than a connect still in progress move straight on to the next address.
        if (errno != EINPROGRESS)
            continue;
        pollfd wait{socket.fd(), POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof error;
        // Waits up to 1000 ms for that address to become writable; SO_ERROR then tells whether the
        // connection actually succeeded.
        reached = ::poll(&wait, 1, 1000) == 1 && ::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &length) == 0
                  && error == 0;
    }
    ::freeaddrinfo(found);
    return reached;
}
#endif

} // namespace

PrintService printService()
{
    const QString server = serverName();
    if (server.isEmpty())
        return PrintService::Absent;
#ifdef Q_OS_UNIX
    // A leading slash marks a local socket path, as serverName returns for the default sockets.
    if (server.startsWith(QLatin1Char('/')))
        return connectsLocal(QFile::encodeName(server)) ? PrintService::Reachable : PrintService::Unreachable;
    // "host", "host:port" or "[v6 address]:port"
    QString host = server;
    QString port = QStringLiteral("631");
    // "[::1]:8631" gives host "::1" and port "8631"; without ":port" after the bracket, 631 stays.
    if (server.startsWith(QLatin1Char('['))) {
        const qsizetype close = server.indexOf(QLatin1Char(']'));
        host = server.mid(1, close - 1);
        if (close > 0 && server.mid(close + 1).startsWith(QLatin1Char(':')))
            port = server.mid(close + 2);
    } else if (server.count(QLatin1Char(':')) == 1) {
        const qsizetype colon = server.indexOf(QLatin1Char(':'));
        host = server.left(colon);
        port = server.mid(colon + 1);
    }
    return connectsRemote(host.toUtf8(), port.toUtf8()) ? PrintService::Reachable : PrintService::Unreachable;
#else
    return PrintService::Reachable;
#endif
}

} // namespace richtext
