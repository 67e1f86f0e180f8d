#pragma once

#include "Environment.h"

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

class QLocalServer;
class QLocalSocket;

// One running application per user session. The first process takes a lock in the runtime
// folder and listens on a local socket beside it; a later launch hands its request to that
// process over the socket and exits. The handing-over side needs neither Qt's event loop nor a
// display, so a key binding works even before the desktop is fully up.
struct InstanceRequest {
    enum class Command {
        // A launch without arguments: bring the main window back.
        reopen,
        links,
        refresh,
        toggleCard,
        open,
        quit,
    };

    Command command;
    // The link texts of a links request, in the order given.
    std::vector<std::string> links;

    bool operator==(const InstanceRequest&) const = default;
};

// One line on the socket: the command word and the links, each percent-encoded, separated by
// tabs.
std::string encodeRequest(const InstanceRequest& request);
std::optional<InstanceRequest> decodeRequest(std::string_view line);

// $XDG_RUNTIME_DIR, or a private folder of this user's under /tmp when it is unset; an error
// when the folder cannot be made private to the user.
std::expected<std::filesystem::path, std::string>
instanceRuntimeDirectory(const Environment& environment);

// The session's instance lock, held for the life of the running application.
class InstanceLock {
public:
    // The lock, or nothing when another process holds it; an error when the lock file cannot be
    // opened.
    static std::expected<std::optional<InstanceLock>, std::string>
    acquire(const std::filesystem::path& runtimeDirectory);

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&&) = delete;
    InstanceLock(const InstanceLock&) = delete;
    ~InstanceLock();

private:
    explicit InstanceLock(int descriptor)
        : m_descriptor(descriptor)
    {
    }

    int m_descriptor;
};

std::filesystem::path instanceSocketPath(const std::filesystem::path& runtimeDirectory);

// Hands the requests to the running instance and waits until it has taken each of them. The
// instance may still be starting (it holds the lock before it listens), so connecting is tried
// again until the time limit.
std::expected<void, std::string>
sendToRunningInstance(const std::filesystem::path& runtimeDirectory,
                      const std::vector<InstanceRequest>& requests,
                      std::chrono::milliseconds timeLimit);

// The running instance's end of the socket: each request that arrives is emitted on the GUI
// thread, then acknowledged.
class InstanceServer final : public QObject {
    Q_OBJECT

public:
    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    // Listens at the socket path, replacing a socket a crashed instance left behind. Only the
    // holder of the instance lock may call this.
    std::expected<void, std::string> listen(const std::filesystem::path& runtimeDirectory);

Q_SIGNALS:
    void requested(const InstanceRequest& request);

private:
    void accept();
    void readFrom(QLocalSocket* socket);

    QLocalServer* m_server;
};
