// SPDX-License-Identifier: MIT
#include "SessionClient.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

std::string systemError(const std::string& what)
{
    return what + ": " + std::strerror(errno);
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

    // A copy would close the same number twice, and by then it might belong to another file.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_descriptor; }

private:
    int m_descriptor;
};

// A non-blocking connect to a local socket connects at once or fails at once: nobody listens,
// or the listener's backlog is full.
std::expected<int, std::string> connectOnce(const std::filesystem::path& socketPath)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socketPath.string();
    // The terminating zero must fit as well, hence >=: with the 108 bytes Linux gives sun_path,
    // the longest path accepted has 107.
    if (path.size() >= sizeof address.sun_path) {
        return std::unexpected("the socket path " + path + " is too long");
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        return std::unexpected(systemError("socket"));
    }
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // The text is built before close() can change errno.
        const std::string error = systemError("connect to " + path);
        ::close(descriptor);
        return std::unexpected(error);
    }
    return descriptor;
}

// Waits for the descriptor to be ready for `events`; false once the deadline has passed.
bool waitFor(int descriptor, short events, Clock::time_point deadline)
{
    for (;;) {
        // Worked out afresh on each turn, so a wait interrupted by a signal does not start its
        // full time again. The cast cuts fractions off: with 0.6 ms left the count is 0 and the
        // wait is over.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd watched{.fd = descriptor, .events = events, .revents = 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // poll also reports a hang-up or an error as ready; the send or recv that follows then
        // finds out which it was.
        return ready > 0;
    }
}

// Sends first and waits only when the socket's buffer is full, so the deadline is not looked at
// while the bytes keep going out. A partial send just shortens the view. MSG_NOSIGNAL turns a
// vanished peer into an EPIPE error, where SIGPIPE would by default end the process.
bool writeAll(int descriptor, std::string_view bytes, Clock::time_point deadline)
{
    while (!bytes.empty()) {
        const ssize_t written = ::send(descriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!waitFor(descriptor, POLLOUT, deadline)) {
                return false;
            }
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

// Reads until `count` acknowledgements have arrived; false on anything else, or at the deadline.
bool awaitAcknowledgements(int descriptor, std::size_t count, Clock::time_point deadline)
{
    // An answer may arrive split, "o" in one read and "k\n" in the next, or several in one read,
    // so line feeds are counted and not reads. With a count of 0 nothing is awaited.
    std::size_t lines = 0;
    while (lines < count) {
        if (!waitFor(descriptor, POLLIN, deadline)) {
            return false;
        }
        std::array<char, 256> buffer{};
        const ssize_t got = ::recv(descriptor, buffer.data(), buffer.size(), 0);
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        }
        // Zero means the peer closed the connection before all its answers came.
        if (got <= 0) {
            return false;
        }
        for (const char character :
             std::string_view(buffer.data(), static_cast<std::size_t>(got))) {
            if (character == '\n') {
                ++lines;
            } else if (character != 'o' && character != 'k') {
                return false;
            }
        }
    }
    return true;
}

} // namespace

std::expected<void, std::string> sendToSession(const SessionChannel& channel,
                                               const std::vector<std::string>& lines,
                                               std::chrono::milliseconds timeLimit)
{
    // One deadline covers connecting, writing and waiting for the answers, so time spent on one
    // step is lost to the next.
    const auto deadline = Clock::now() + timeLimit;
    const std::filesystem::path path = channel.socketPath();
    std::expected<int, std::string> connected = connectOnce(path);
    // The first attempt comes before any look at the clock, so even a time limit of zero tries
    // once. Every failure is retried alike, a path that is too long included, and the last error
    // is the one returned.
    while (!connected && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        connected = connectOnce(path);
    }
    if (!connected) {
        return std::unexpected(connected.error());
    }
    const Descriptor socket(*connected);
    std::string message;
    // A line must not contain a line feed itself: the server would take it as two lines and answer
    // twice, while lines.size() counts it once.
    for (const std::string& line : lines) {
        message += line;
        message += '\n';
    }
    if (!writeAll(socket.get(), message, deadline)) {
        return std::unexpected("cannot hand the request over on " + path.string());
    }
    if (!awaitAcknowledgements(socket.get(), lines.size(), deadline)) {
        return std::unexpected("no answer on " + path.string());
    }
    return {};
}

// Does not read the acknowledgement, so true means that the kernel took the whole line, not that
// the program has acted on it. The socket closes on return, and bytes already sent can still be
// read at the other end.
bool postToSession(const std::filesystem::path& socketPath, std::string_view line)
{
    const std::expected<int, std::string> connected = connectOnce(socketPath);
    if (!connected) {
        return false;
    }
    const Descriptor socket(*connected);
    std::string message(line);
    message += '\n';
    // A short line fits a fresh socket's buffer whole.
    return ::send(socket.get(), message.data(), message.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(message.size());
}
