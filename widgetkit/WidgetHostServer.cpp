#include "WidgetHostServer.h"

#include "WidgetHostProtocol.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

namespace {

// A client that sends nothing, or never ends its line, is let go after this.
constexpr int connectionLifetimeMilliseconds = 5000;

} // namespace

bool WidgetHostServer::isRunning(const std::filesystem::path& socketPath)
{
    const std::string lockPath = socketPath.string() + ".lock";
    const int lock = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (lock < 0) {
        return false;
    }
    const bool held = flock(lock, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(lock);
    return held;
}

std::expected<std::unique_ptr<WidgetHostServer>, WidgetHostServer::Failure>
WidgetHostServer::open(const std::filesystem::path& socketPath)
{
    std::error_code ignored;
    if (socketPath.has_parent_path()) {
        std::filesystem::create_directories(socketPath.parent_path(), ignored);
    }
    // The lock, not the socket, says whether a host runs: the kernel drops it with the process,
    // however the process ended, so a socket file left behind cannot keep a new host out.
    const std::string lockPath = socketPath.string() + ".lock";
    const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) {
        return std::unexpected(Failure{OpenError::failed, "cannot open the host lock " + lockPath +
                                                              ": " + std::strerror(errno)});
    }
    if (flock(lock, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(lock);
        if (error == EWOULDBLOCK) {
            return std::unexpected(Failure{OpenError::alreadyRunning, "a widget host is running"});
        }
        return std::unexpected(Failure{OpenError::failed, "cannot take the host lock " + lockPath +
                                                              ": " + std::strerror(error)});
    }
    std::unique_ptr<WidgetHostServer> server(new WidgetHostServer(lock, socketPath));
    const QString name = QString::fromStdString(socketPath.string());
    QLocalServer::removeServer(name);
    server->m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->m_server->listen(name)) {
        return std::unexpected(
            Failure{OpenError::failed, "cannot listen on " + socketPath.string() + ": " +
                                           server->m_server->errorString().toStdString()});
    }
    return server;
}

WidgetHostServer::WidgetHostServer(int lockDescriptor, std::filesystem::path socketPath)
    : m_lockDescriptor(lockDescriptor)
    , m_socketPath(std::move(socketPath))
    , m_server(new QLocalServer(this))
{
    connect(m_server, &QLocalServer::newConnection, this, &WidgetHostServer::acceptConnections);
}

WidgetHostServer::~WidgetHostServer()
{
    // Closing removes the socket file while the lock is still held, so that no new host's socket
    // is removed.
    m_server->close();
    close(m_lockDescriptor);
}

void WidgetHostServer::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(connectionLifetimeMilliseconds, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                const QByteArray line = socket->readLine(
                    static_cast<qint64>(WidgetHostProtocol::maximumLineLength) + 1);
                if (!line.endsWith('\n')) {
                    socket->abort();
                    return;
                }
                const std::optional<std::string> kind = WidgetHostProtocol::reloadKind(
                    std::string_view(line.constData(), static_cast<std::size_t>(line.size() - 1)));
                if (kind) {
                    emit reloadRequested(QString::fromStdString(*kind));
                }
            }
            if (socket->bytesAvailable() >
                static_cast<qint64>(WidgetHostProtocol::maximumLineLength)) {
                socket->abort();
            }
        });
    }
}
