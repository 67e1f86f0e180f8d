// SPDX-License-Identifier: MIT
#pragma once

#include "Environment.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Where one program of the user's session is found: a lock that says it runs and a local socket
// beside it, "<name>.lock" and "<name>.socket" in the session's runtime folder.
struct SessionChannel {
    std::filesystem::path directory;
    std::string name;

    std::filesystem::path lockPath() const { return directory / (name + ".lock"); }

    std::filesystem::path socketPath() const { return directory / (name + ".socket"); }
};

// The runtime folder: $XDG_RUNTIME_DIR, which the login manager made private to the user, or
// when it is unset "pomi-<uid>" in the temporary folder ($TMPDIR or /tmp), made if missing. The
// temporary folder is shared with every other user, who may have made that folder first: it is
// used only when it is a real folder owned by this user that nobody else may enter, and an
// error otherwise.
std::expected<std::filesystem::path, std::string>
sessionRuntimeDirectory(const Environment& environment);

std::expected<SessionChannel, std::string> sessionChannel(const Environment& environment,
                                                          std::string_view name);

// The channel's lock, held for the life of the program that answers on the channel. The kernel
// drops it with the process however it ends, so a crash never leaves a stale lock.
class SessionLock {
public:
    // The lock, or nothing when another process holds it; an error when the lock file cannot be
    // opened.
    static std::expected<std::optional<SessionLock>, std::string>
    acquire(const SessionChannel& channel);
    // Whether some process holds the lock now.
    static bool isHeld(const SessionChannel& channel);

    SessionLock(SessionLock&& other) noexcept;
    SessionLock& operator=(SessionLock&& other) noexcept;
    SessionLock(const SessionLock&) = delete;
    ~SessionLock();

private:
    explicit SessionLock(int descriptor)
        : m_descriptor(descriptor)
    {
    }

    int m_descriptor;
};
