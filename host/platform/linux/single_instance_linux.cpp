// Linux: a per-user lock file (flock) plus a local socket next to it.

#include "host_logging.h"
#include "single_instance.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace nimbrel::host {

namespace {

// The whole protocol: the client sends one line and the server answers with one. Lengths are taken
// as sizeof minus 1 to leave out the closing zero, so "activate\n" is 9 bytes.
constexpr char kActivate[] = "activate\n";
constexpr char kAcknowledge[] = "ok\n";

// A folder only this user can use: $XDG_RUNTIME_DIR/<name>, or a private
// folder in /tmp that we verify we own (a folder someone else made there is refused).
QString privateFolder(const QString& name)
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString dir;
    if (!base.isEmpty() && QDir(base).exists())
        dir = QDir(base).filePath(name);
    else
        dir = QStringLiteral("/tmp/%1-%2").arg(name).arg(::getuid());

    const QByteArray path = QFile::encodeName(dir);
    // An existing folder is fine at this point because the check below decides whether it may be
    // used.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st { };
    // lstat() does not follow a symbolic link, so a link fails the folder test. The mask refuses
    // any right for group or others: 0700 & 0077 is 0, while 0750 & 0077 leaves 0050.
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()
        || (st.st_mode & 0077) != 0)
        return {};
    return dir;
}

// Call acquire() first. A Primary then calls listen() to serve later starts, while a Secondary
// calls activateRunning() to reach the one already there. A descriptor of 0 or more in m_lockFd
// means this object holds the lock, and it keeps it until it is destroyed.
class LinuxSingleInstance final : public SingleInstance {
public:
    explicit LinuxSingleInstance(const QString& name)
        : m_dir(privateFolder(name))
    {
    }

    ~LinuxSingleInstance() override
    {
        // The socket goes before the lock. In the other order a new instance could take the lock
        // and create its socket at the same path, and this close would then remove it.
        if (m_server) {
            m_server->close();
            delete m_server;
        }
        if (m_lockFd >= 0)
            ::close(m_lockFd); // releases the lock
    }

    Role acquire() override
    {
        if (m_dir.isEmpty()) {
            // No private place for a lock: run rather than refuse to start.
            qCWarning(lcHost).noquote() << "[SingleInstance] No private folder for the lock; running without one";
            return Role::Primary;
        }
        const QByteArray lockPath = QFile::encodeName(QDir(m_dir).filePath(QStringLiteral("instance.lock")));
        // The lock belongs to the open file, not to the process. Without O_CLOEXEC a program
        // started from here would inherit the descriptor and could keep the lock after we exit.
        m_lockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        // No lock file means running without a lock; listen() then returns false because m_lockFd
        // stays negative.
        if (m_lockFd < 0)
            return Role::Primary;
        // LOCK_NB makes this return at once instead of waiting for the other instance. The kernel
        // drops the lock when its holder dies, so a lock file left on disk blocks nobody.
        if (::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0)
            return Role::Primary;
        ::close(m_lockFd);
        m_lockFd = -1;
        return Role::Secondary;
    }

    bool activateRunning() override
    {
        if (m_dir.isEmpty())
            return false;
        const QByteArray sockPath = QFile::encodeName(socketPath());
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        // The path must leave room for a closing zero, which the zeroed addr supplies. With the
        // 108 bytes Linux gives sun_path, 107 characters fit and 108 are refused.
        if (static_cast<size_t>(sockPath.size()) >= sizeof(addr.sun_path))
            return false;
        std::memcpy(addr.sun_path, sockPath.constData(), static_cast<size_t>(sockPath.size()));

        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        bool ok = false;
        // With MSG_NOSIGNAL a peer that has already closed gives an error here instead of a
        // SIGPIPE that would end the process.
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0
            && ::send(fd, kActivate, sizeof(kActivate) - 1, MSG_NOSIGNAL)
                == static_cast<ssize_t>(sizeof(kActivate) - 1)) {
            // Waits up to 3 seconds. At most 7 of the 8 bytes are filled, so the reply stays
            // zero-terminated for strcmp().
            pollfd p {fd, POLLIN, 0};
            char reply[8] = {};
            if (::poll(&p, 1, 3000) == 1 && ::recv(fd, reply, sizeof(reply) - 1, 0) > 0)
                ok = std::strcmp(reply, kAcknowledge) == 0;
        }
        ::close(fd);
        return ok;
    }

    bool listen(std::function<void()> onActivate) override
    {
        // The lock is required because removeServer() below would otherwise take the socket file
        // from an instance that is still serving.
        if (m_dir.isEmpty() || m_lockFd < 0)
            return false;
        m_onActivate = std::move(onActivate);
        m_server = new QLocalServer();
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        // We hold the lock, so a socket file left behind is a stale one.
        QLocalServer::removeServer(socketPath());
        if (!m_server->listen(socketPath())) {
            qCWarning(lcHost).noquote() << "[SingleInstance] Cannot listen:" << m_server->errorString();
            return false;
        }
        // One signal may stand for several waiting clients, hence the loop. The server is the
        // context object and is deleted in the destructor, so this lambda cannot run on a dead
        // object.
        QObject::connect(m_server, &QLocalServer::newConnection, m_server, [this] {
            while (QLocalSocket* socket = m_server->nextPendingConnection()) {
                QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                    // Data may come in pieces: "activ" waits for the rest, but more than 64 bytes
                    // without a line end drops the client.
                    if (!socket->canReadLine()) {
                        if (socket->bytesAvailable() > 64)
                            socket->abort(); // not one of ours
                        return;
                    }
                    const QByteArray line = socket->readLine(64);
                    // The answer goes out after the handler returns, so a handler that takes over
                    // 3 seconds makes the client give up and report failure.
                    if (line == kActivate && m_onActivate) {
                        m_onActivate();
                        socket->write(kAcknowledge);
                        socket->flush();
                    }
                    socket->disconnectFromServer();
                });
            }
        });
        return true;
    }

    QString describe() const override { return m_dir; }

private:
    QString socketPath() const { return QDir(m_dir).filePath(QStringLiteral("instance.sock")); }

    QString m_dir;
    int m_lockFd = -1;
    QLocalServer* m_server = nullptr;
    std::function<void()> m_onActivate;
};

} // namespace

std::unique_ptr<SingleInstance> SingleInstance::create(const QString& name)
{
    // The lock folder is named after the program, in lower case without the suffix.
    Q_UNUSED(name);
    return std::make_unique<LinuxSingleInstance>(QStringLiteral("zelvan-nimbrel-scheduler"));
}

} // namespace nimbrel::host
