// SPDX-License-Identifier: MIT
#pragma once

#include "Logger.h"
#include "SessionChannel.h"

#include <chrono>
#include <cstddef>
#include <expected>
#include <list>
#include <memory>
#include <optional>
#include <string>

#include <QByteArray>
#include <QObject>

class QSocketNotifier;
class QTimer;

// How much a client of the channel may ask of the program that answers it.
struct SessionServerLimits {
    // A longer line is no request of ours: its client is dropped.
    std::size_t maximumLineLength = 1024;
    // A client that has not finished a line this long after it connected, or after its last
    // line, is dropped: a silent or stuck client cannot hold its descriptor for good.
    std::chrono::milliseconds clientDeadline{5000};
    // Clients served at once. One more pushes out the one connected longest ago, so that a flood
    // of connections never eats the descriptors the program needs for its own work.
    std::size_t maximumClients = 32;
    // After accept() fails (the descriptor limit with no client to push out, no memory) the
    // server waits this long before it tries again; the connections wait in the socket's
    // backlog meanwhile.
    std::chrono::milliseconds acceptRetryDelay{200};
};

// The answering end of a session channel: it listens on the channel's socket and emits each
// line a client sends, then acknowledges it with "ok". Nothing a client does, and no failure of
// accept(), ends the listening: the socket stays until the server is destroyed. Lives on the
// GUI thread.
class SessionServer final : public QObject {
    Q_OBJECT

public:
    // Listens on the channel's socket, replacing one that a program that is gone left behind.
    // Only the holder of the channel's lock may call this. Failures and dropped clients are
    // logged to `logger`.
    static std::expected<std::unique_ptr<SessionServer>, std::string>
    listen(const SessionChannel& channel, SessionServerLimits limits, Logger logger);

    // Stops listening and removes the socket file.
    ~SessionServer() override;

    SessionServer(const SessionServer&) = delete;
    SessionServer& operator=(const SessionServer&) = delete;

    std::size_t clientCount() const { return m_clients.size(); }

Q_SIGNALS:
    // One line, without its line feed. Its acknowledgement is sent once every receiver has
    // returned, so a sender that waits for it knows the line has been acted on. Receivers must
    // not destroy the server nor run an event loop of their own.
    void lineReceived(const QByteArray& line);

private:
    class Client;

    SessionServer(int descriptor, std::filesystem::path socketPath, SessionServerLimits limits,
                  Logger logger);
    void acceptPending();
    bool connectionWaiting() const;
    void noteAcceptFailure(int error);
    void pauseAccepting();
    void readFrom(Client& client);
    void drop(Client& client);

    int m_descriptor;
    std::filesystem::path m_socketPath;
    SessionServerLimits m_limits;
    Logger m_logger;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer* m_retry;
    std::optional<std::chrono::steady_clock::time_point> m_lastFailureLogged;
    std::size_t m_unloggedFailures = 0;
    // In the order they connected: the front is the oldest.
    std::list<Client*> m_clients;
};
