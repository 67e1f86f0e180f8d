// SPDX-License-Identifier: MIT
#include "SessionChannel.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Reads errno at the moment of the call, so the message has to be built before close() or another
// call can overwrite it.
std::string systemError(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

// The flags decide what a missing file means: acquire passes O_CREAT and makes it, isHeld does not
// and gets an error. O_CLOEXEC keeps a program started from this one from inheriting the
// descriptor, which would hold the lock after this process ended.
std::expected<int, std::string> openLockFile(const SessionChannel& channel, int flags)
{
    const std::filesystem::path path = channel.lockPath();
    // A link planted in the folder's place is never followed.
    const int descriptor = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) {
        return std::unexpected(systemError("open " + path.string()));
    }
    return descriptor;
}

} // namespace

std::expected<std::filesystem::path, std::string>
sessionRuntimeDirectory(const Environment& environment)
{
    if (const std::optional<std::string> runtime = environment("XDG_RUNTIME_DIR")) {
        return std::filesystem::path(*runtime);
    }
    const std::filesystem::path temporary = environment("TMPDIR").value_or("/tmp");
    const std::filesystem::path folder = temporary / ("pomi-" + std::to_string(::getuid()));
    // EEXIST is the usual case after the first run; whether the folder found there is acceptable
    // is decided by the check that follows.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return std::unexpected(systemError("mkdir " + folder.string()));
    }

    struct stat status {};

    // lstat judges a symbolic link itself, so a link fails S_ISDIR even if it points to a good
    // folder. The mask 0077 picks the group and other bits: mode 0700 leaves 0 and passes, 0750
    // leaves 0050 and is refused.
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::getuid() || (status.st_mode & 0077) != 0) {
        return std::unexpected(folder.string() +
                               " is not a folder private to this user; set XDG_RUNTIME_DIR or "
                               "remove it");
    }
    return folder;
}

std::expected<SessionChannel, std::string> sessionChannel(const Environment& environment,
                                                          std::string_view name)
{
    std::expected<std::filesystem::path, std::string> directory =
        sessionRuntimeDirectory(environment);
    if (!directory) {
        return std::unexpected(directory.error());
    }
    return SessionChannel{std::move(*directory), std::string(name)};
}

std::expected<std::optional<SessionLock>, std::string>
SessionLock::acquire(const SessionChannel& channel)
{
    const std::expected<int, std::string> descriptor = openLockFile(channel, O_RDWR | O_CREAT);
    if (!descriptor) {
        return std::unexpected(descriptor.error());
    }
    if (::flock(*descriptor, LOCK_EX | LOCK_NB) != 0) {
        // Both results are taken from errno before close() may change it. EWOULDBLOCK means
        // another holder, which is an empty optional and not an error.
        const bool held = errno == EWOULDBLOCK;
        const std::string error = systemError("lock " + channel.lockPath().string());
        ::close(*descriptor);
        if (held) {
            return std::optional<SessionLock>();
        }
        return std::unexpected(error);
    }
    // From here the SessionLock owns the descriptor, and closing it releases the lock.
    return std::optional<SessionLock>(SessionLock(*descriptor));
}

bool SessionLock::isHeld(const SessionChannel& channel)
{
    // Probes by trying to take the lock on a descriptor of its own; if that succeeds, the close
    // below gives it up again. A lock file that is missing or cannot be opened counts as not held.
    const std::expected<int, std::string> descriptor = openLockFile(channel, O_RDONLY);
    if (!descriptor) {
        return false;
    }
    const bool held = ::flock(*descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(*descriptor);
    return held;
}

SessionLock::SessionLock(SessionLock&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
{
}

SessionLock& SessionLock::operator=(SessionLock&& other) noexcept
{
    // The lock held here before passes to `other` and is released when that object is destroyed,
    // not at the assignment.
    std::swap(m_descriptor, other.m_descriptor);
    return *this;
}

SessionLock::~SessionLock()
{
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
    }
}
