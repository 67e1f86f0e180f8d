/*
 * Carries requests from a later launch to the process that holds the instance lock, one text line
 * each over a Unix socket in the runtime folder. The sending side works with plain system calls:
 * it connects, trying again while time is left, writes its lines together and waits for one
 * acknowledgement per line. The receiving side runs on Qt's local server, which decodes a complete
 * line, emits the request and then answers. The lock has to be taken before listening, because
 * listening removes the socket file already there.
 */
#include "InstanceChannel.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include <QLocalServer>
#include <QLocalSocket>

namespace {

constexpr std::string_view lockName = "pomiOnAir.lock";
constexpr std::string_view socketName = "pomiOnAir.socket";
constexpr std::string_view acknowledgement = "ok\n";
// Far more than any list of links a launch hands over.
constexpr qint64 maxLineBytes = 1024 * 1024;

struct CommandWord {
    InstanceRequest::Command command;
    std::string_view word;
};

// Used in both directions: a command without an entry would be encoded as an empty word, which
// decodeRequest() refuses.
constexpr std::array commandWords{
    CommandWord{InstanceRequest::Command::reopen, "reopen"},
    CommandWord{InstanceRequest::Command::links, "links"},
    CommandWord{InstanceRequest::Command::refresh, "refresh"},
    CommandWord{InstanceRequest::Command::toggleCard, "toggle-card"},
    CommandWord{InstanceRequest::Command::open, "open"},
    CommandWord{InstanceRequest::Command::quit, "quit"},
};

// Reads errno, so it has to run before another call can change it.
std::string systemError(std::string_view what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// Tabs, newlines and percent signs are encoded as well, so a link cannot break the line format: a
// tab inside one travels as %09.
std::string percentEncoded(std::string_view text)
{
    const QByteArray encoded =
        QByteArray(text.data(), static_cast<qsizetype>(text.size())).toPercentEncoding();
    return encoded.toStdString();
}

std::string percentDecoded(std::string_view text)
{
    return QByteArray::fromPercentEncoding(
               QByteArray(text.data(), static_cast<qsizetype>(text.size())))
        .toStdString();
}

// Closes a descriptor at the end of a scope.
class Descriptor {
public:
    explicit Descriptor(int descriptor)
        : m_descriptor(descriptor)
    {
    }

    ~Descriptor()
    {
        if (m_descriptor >= 0) {
            ::close(m_descriptor);
        }
    }

    // A copy would close the same descriptor number a second time, perhaps after it had been given
    // to another file.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_descriptor; }

private:
    int m_descriptor;
};

// Makes a single attempt. On success the caller owns the descriptor and has to close it; on
// failure nothing stays open.
std::expected<int, std::string> connectOnce(const std::filesystem::path& socketPath)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socketPath.string();
    // The terminating zero must fit too: where sun_path has 108 bytes, a path of 107 is taken and
    // one of 108 refused.
    if (path.size() >= sizeof address.sun_path) {
        return std::unexpected("the socket path " + path + " is too long");
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        return std::unexpected(systemError("socket"));
    }
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // The text is made before close(), which may overwrite errno.
        const std::string error = systemError("connect to " + path);
        ::close(descriptor);
        return std::unexpected(error);
    }
    return descriptor;
}

bool writeAll(int descriptor, std::string_view bytes)
{
    while (!bytes.empty()) {
        // Without MSG_NOSIGNAL, a peer that has gone away would end this process with SIGPIPE;
        // this way the call fails and the caller can report it.
        const ssize_t written = ::send(descriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // send() may take only part of the bytes; the loop goes on with the rest.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Reads until `count` acknowledgements have arrived or the deadline passes.
bool awaitAcknowledgements(int descriptor, std::size_t count,
                           std::chrono::steady_clock::time_point deadline)
{
    std::string received;
    // Each answer is three bytes, so two requests wait for six, however the stream splits them.
    // With no requests the loop is skipped and the result is true.
    const std::size_t expected = count * acknowledgement.size();
    while (received.size() < expected) {
        // Worked out anew each round, so interruptions and partial answers do not stretch the
        // deadline. The cast drops fractions: less than a whole millisecond left counts as none.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd watched{.fd = descriptor, .events = POLLIN, .revents = 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        std::array<char, 256> buffer{};
        const ssize_t got = ::recv(descriptor, buffer.data(), buffer.size(), 0);
        // Zero means the other end closed before every answer had come.
        if (got <= 0) {
            return false;
        }
        received.append(buffer.data(), static_cast<std::size_t>(got));
    }
    return received.substr(0, expected).find_first_not_of("ok\n") == std::string::npos;
}

} // namespace

std::string encodeRequest(const InstanceRequest& request)
{
    std::string line;
    for (const CommandWord& entry : commandWords) {
        if (entry.command == request.command) {
            line = entry.word;
        }
    }
    // A links request for "a b" becomes "links", a tab and "a%20b"; the newline that ends the line
    // is added by the sender.
    for (const std::string& link : request.links) {
        line += '\t';
        line += percentEncoded(link);
    }
    return line;
}

std::optional<InstanceRequest> decodeRequest(std::string_view line)
{
    const std::size_t tab = line.find('\t');
    // Without a tab, find() gives npos and the whole line is the word.
    const std::string_view word = line.substr(0, tab);
    for (const CommandWord& entry : commandWords) {
        if (entry.word != word) {
            continue;
        }
        InstanceRequest request{entry.command, {}};
        // The rest keeps its leading tab, and each round drops one tab and takes the text up to
        // the next. For "links", tab, "a", tab, "b" the rounds yield "a" and then "b"; a tab with
        // nothing after it yields an empty link.
        std::string_view rest = tab == std::string_view::npos ? "" : line.substr(tab);
        while (!rest.empty()) {
            rest.remove_prefix(1);
            const std::size_t next = rest.find('\t');
            request.links.push_back(percentDecoded(rest.substr(0, next)));
            rest = next == std::string_view::npos ? "" : rest.substr(next);
        }
        // Links after another command's word make the whole line invalid.
        if (!request.links.empty() && request.command != InstanceRequest::Command::links) {
            return std::nullopt;
        }
        return request;
    }
    return std::nullopt;
}

std::expected<std::filesystem::path, std::string>
instanceRuntimeDirectory(const Environment& environment)
{
    if (const std::optional<std::string> runtime = environment("XDG_RUNTIME_DIR");
        runtime && !runtime->empty()) {
        return std::filesystem::path(*runtime);
    }
    const std::filesystem::path fallback =
        std::filesystem::temp_directory_path() / ("pomiOnAir-" + std::to_string(::getuid()));
    // An existing folder is the usual case after the first launch, so EEXIST goes on to the checks
    // below.
    if (::mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) {
        return std::unexpected(systemError("mkdir " + fallback.string()));
    }

    struct stat status {};

    // Anyone may create a folder of this name in /tmp first; such a folder is not ours to use.
    if (::lstat(fallback.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::getuid() || (status.st_mode & 0077) != 0) {
        // A symbolic link ends here too, since lstat() does not follow it. Mode 0700 passes, while
        // 0755 is refused for its group and other bits.
        return std::unexpected(fallback.string() + " is not a folder private to this user");
    }
    return fallback;
}

std::expected<std::optional<InstanceLock>, std::string>
InstanceLock::acquire(const std::filesystem::path& runtimeDirectory)
{
    const std::filesystem::path path = runtimeDirectory / lockName;
    // The lock belongs to the open file, not to the process alone: without O_CLOEXEC a program
    // started from here would inherit the descriptor and could keep the lock after this process
    // has ended.
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return std::unexpected(systemError("open " + path.string()));
    }
    // The kernel drops the lock with the process, so a crash never leaves a stale lock behind.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        // Saved before the calls below can change errno. A lock held elsewhere is a normal outcome
        // and becomes an empty optional; other failures become errors.
        const bool held = errno == EWOULDBLOCK;
        const std::string error = systemError("lock " + path.string());
        ::close(descriptor);
        if (held) {
            return std::optional<InstanceLock>();
        }
        return std::unexpected(error);
    }
    return std::optional<InstanceLock>(InstanceLock(descriptor));
}

// The source is left with -1, so its destructor does not close the descriptor and drop the lock
// the new object now holds.
InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
{
}

InstanceLock::~InstanceLock()
{
    // Closing releases the lock. The file stays in the folder, and the next launch opens and locks
    // it again.
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
    }
}

std::filesystem::path instanceSocketPath(const std::filesystem::path& runtimeDirectory)
{
    return runtimeDirectory / socketName;
}

std::expected<void, std::string>
sendToRunningInstance(const std::filesystem::path& runtimeDirectory,
                      const std::vector<InstanceRequest>& requests,
                      std::chrono::milliseconds timeLimit)
{
    // One deadline serves both connecting and waiting for answers: with a limit of 1000 ms, a
    // connection made after 300 ms leaves about 700 for the acknowledgements.
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    const std::filesystem::path path = instanceSocketPath(runtimeDirectory);
    std::expected<int, std::string> connected = connectOnce(path);
    // The first attempt comes before this test, so even a limit of zero tries once. Any connection
    // error is tried again, and the last one is reported.
    while (!connected && std::chrono::steady_clock::now() < deadline) {
        // The running instance holds the lock a moment before it listens.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        connected = connectOnce(path);
    }
    if (!connected) {
        return std::unexpected(connected.error());
    }
    const Descriptor socket(*connected);
    std::string lines;
    for (const InstanceRequest& request : requests) {
        lines += encodeRequest(request);
        lines += '\n';
    }
    if (!writeAll(socket.get(), lines)) {
        return std::unexpected(systemError("send to " + path.string()));
    }
    if (!awaitAcknowledgements(socket.get(), requests.size(), deadline)) {
        return std::unexpected("the running pomiOnAir did not answer");
    }
    return {};
}

InstanceServer::InstanceServer(QObject* parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    // Qt applies the option when the socket is created, so it has to be set before listen().
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &InstanceServer::accept);
}

InstanceServer::~InstanceServer() = default;

std::expected<void, std::string>
InstanceServer::listen(const std::filesystem::path& runtimeDirectory)
{
    const QString path = QString::fromStdString(instanceSocketPath(runtimeDirectory).string());
    // A leftover socket file would make listen() fail with the address in use. Removing it under a
    // live server would cut that server off from new launches, hence the need for the lock.
    QLocalServer::removeServer(path);
    if (!m_server->listen(path)) {
        return std::unexpected("listen on " + path.toStdString() + ": " +
                               m_server->errorString().toStdString());
    }
    return {};
}

void InstanceServer::accept()
{
    // One signal may stand for several waiting connections, so the loop runs until none is left.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // The socket is deleted later because abort() in readFrom() can raise this signal while
        // the socket is still in use there.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Bytes that arrived before readyRead was connected may raise no further signal, so they
        // are read now.
        readFrom(socket);
    }
}

void InstanceServer::readFrom(QLocalSocket* socket)
{
    // An incomplete line stays in the socket's buffer until the rest arrives and readyRead calls
    // again.
    while (socket->canReadLine()) {
        QByteArray line = socket->readLine();
        // canReadLine() has made sure of a newline at the end; decodeRequest() expects the line
        // without it.
        line.chop(1);
        const std::optional<InstanceRequest> request = decodeRequest(line.toStdString());
        if (request) {
            Q_EMIT requested(*request);
        }
        // The sender waits for an answer to every line, taken or not; it comes once the request
        // has been acted on, so a launch that has handed over its links has had them followed.
        socket->write(acknowledgement.data(), static_cast<qint64>(acknowledgement.size()));
        // Sends the answer at once rather than at a later turn of the event loop, which the
        // request may have ended.
        socket->flush();
    }
    // What remains here is a line without its newline. Past 1,048,576 bytes the connection is
    // dropped, so an endless line cannot keep growing in memory.
    if (socket->bytesAvailable() > maxLineBytes) {
        socket->abort();
    }
}
