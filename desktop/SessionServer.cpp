// SPDX-License-Identifier: MIT
#include "SessionServer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>

namespace {

constexpr std::string_view acknowledgement = "ok\n";
// What one turn of the event loop reads from one client, so that a long message from one client
// is taken in slices and the others are served in between.
constexpr std::size_t readSlice = 64 * 1024;
constexpr int backlog = 64;
constexpr std::chrono::minutes failureLogSpacing{1};

std::string systemError(const std::string& what, int error)
{
    return what + ": " + std::strerror(error);
}

} // namespace

// One connected client: its descriptor, the bytes of its unfinished line, and its deadline.
class SessionServer::Client final : public QObject {
public:
    Client(int descriptor, std::chrono::milliseconds deadline, QObject* parent)
        : QObject(parent)
        , descriptor(descriptor)
        , notifier(descriptor, QSocketNotifier::Read)
    {
        timer.setSingleShot(true);
        timer.start(deadline);
    }

    ~Client() override { close(); }

    // At once, not when the object goes: a burst of clients pushed out must not pile up
    // descriptors until the event loop comes round.
    void close()
    {
        notifier.setEnabled(false);
        if (descriptor >= 0) {
            ::close(descriptor);
            descriptor = -1;
        }
    }

    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    int descriptor;
    QSocketNotifier notifier;
    QTimer timer;
    std::string received;
    // How far `received` has been searched for a line feed, so that no byte is searched twice.
    std::size_t searched = 0;
    // The client has gone away or stopped reading: no more acknowledgements.
    bool deaf = false;
};

std::expected<std::unique_ptr<SessionServer>, std::string>
SessionServer::listen(const SessionChannel& channel, SessionServerLimits limits, Logger logger)
{
    const std::filesystem::path path = channel.socketPath();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.string().size() >= sizeof address.sun_path) {
        return std::unexpected("the socket path " + path.string() + " is too long");
    }
    std::memcpy(address.sun_path, path.c_str(), path.string().size() + 1);

    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        return std::unexpected(systemError("socket", errno));
    }
    // The lock is ours, so whatever is at the path was left by a program that has ended.
    ::unlink(path.c_str());
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(descriptor, backlog) != 0) {
        const std::string error = systemError("listen on " + path.string(), errno);
        ::close(descriptor);
        return std::unexpected(error);
    }
    return std::unique_ptr<SessionServer>(
        new SessionServer(descriptor, path, limits, std::move(logger)));
}

SessionServer::SessionServer(int descriptor, std::filesystem::path socketPath,
                             SessionServerLimits limits, Logger logger)
    : m_descriptor(descriptor)
    , m_socketPath(std::move(socketPath))
    , m_limits(limits)
    , m_logger(std::move(logger))
    , m_notifier(std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read))
    , m_retry(new QTimer(this))
{
    m_retry->setSingleShot(true);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &SessionServer::acceptPending);
    connect(m_retry, &QTimer::timeout, this, [this] {
        m_notifier->setEnabled(true);
        acceptPending();
    });
}

SessionServer::~SessionServer()
{
    m_notifier.reset();
    // Removed while the lock is still held, so no newer program's socket is removed.
    ::unlink(m_socketPath.c_str());
    ::close(m_descriptor);
}

void SessionServer::acceptPending()
{
    for (;;) {
        const int descriptor =
            ::accept4(m_descriptor, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (descriptor < 0) {
            const int error = errno;
            if (error == EAGAIN || error == EWOULDBLOCK) {
                return;
            }
            if (error == EINTR || error == ECONNABORTED) {
                continue;
            }
            // Without a free descriptor accept() fails before it looks for a connection.
            if (!connectionWaiting()) {
                return;
            }
            noteAcceptFailure(error);
            // Out of descriptors while clients hold some: the one connected longest ago makes
            // room, so that a crowd of silent clients never keeps out one that speaks.
            if ((error == EMFILE || error == ENFILE) && !m_clients.empty()) {
                drop(*m_clients.front());
                continue;
            }
            pauseAccepting();
            return;
        }
        if (m_clients.size() >= m_limits.maximumClients) {
            drop(*m_clients.front());
        }
        auto* client = new Client(descriptor, m_limits.clientDeadline, this);
        m_clients.push_back(client);
        connect(&client->notifier, &QSocketNotifier::activated, client,
                [this, client] { readFrom(*client); });
        connect(&client->timer, &QTimer::timeout, client, [this, client] { drop(*client); });
        // A client writes its lines as it connects: they are often here already.
        readFrom(*client);
    }
}

bool SessionServer::connectionWaiting() const
{
    pollfd listening{.fd = m_descriptor, .events = POLLIN, .revents = 0};
    return ::poll(&listening, 1, 0) > 0;
}

// A flood makes accept() fail for every connection in it: one line a minute tells of them all.
void SessionServer::noteAcceptFailure(int error)
{
    ++m_unloggedFailures;
    const auto now = std::chrono::steady_clock::now();
    if (m_lastFailureLogged && now - *m_lastFailureLogged < failureLogSpacing) {
        return;
    }
    m_lastFailureLogged = now;
    std::string line = systemError("Cannot accept a connection on " + m_socketPath.string(), error);
    if (m_unloggedFailures > 1) {
        line += " (" + std::to_string(m_unloggedFailures) + " times since the last line)";
    }
    m_logger.log(line + "; trying again");
    m_unloggedFailures = 0;
}

// The listening socket stays readable while connections wait, so retrying at once would spin;
// they wait in the backlog until the retry.
void SessionServer::pauseAccepting()
{
    m_notifier->setEnabled(false);
    m_retry->start(m_limits.acceptRetryDelay);
}

void SessionServer::readFrom(Client& client)
{
    std::array<char, readSlice> buffer{};
    const ssize_t got = ::recv(client.descriptor, buffer.data(), buffer.size(), 0);
    if (got < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            drop(client);
        }
        return;
    }
    client.received.append(buffer.data(), static_cast<std::size_t>(got));

    std::size_t lineStart = 0;
    for (;;) {
        const std::size_t end = client.received.find('\n', client.searched);
        if (end == std::string::npos) {
            client.searched = client.received.size();
            break;
        }
        client.searched = end + 1;
        if (end - lineStart > m_limits.maximumLineLength) {
            break;
        }
        Q_EMIT lineReceived(QByteArray(client.received.data() + lineStart,
                                       static_cast<qsizetype>(end - lineStart)));
        lineStart = end + 1;
        client.timer.start(m_limits.clientDeadline);
        if (client.deaf) {
            continue;
        }
        const ssize_t sent = ::send(client.descriptor, acknowledgement.data(),
                                    acknowledgement.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent != static_cast<ssize_t>(acknowledgement.size())) {
            // One that stopped reading its answers is not waited for; one that has gone still
            // has its other lines taken, as a reload sent just before closing.
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                drop(client);
                return;
            }
            client.deaf = true;
        }
    }
    // Only the unfinished line is kept, so each byte is moved at most once.
    client.received.erase(0, lineStart);
    client.searched -= lineStart;
    if (client.received.size() > m_limits.maximumLineLength || got == 0) {
        drop(client);
    }
}

void SessionServer::drop(Client& client)
{
    client.close();
    client.timer.stop();
    m_clients.remove(&client);
    // It may be dropped from inside its own notifier's or timer's signal.
    client.deleteLater();
}
