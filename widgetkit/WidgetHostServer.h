#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include <QObject>

class QLocalServer;

// The host's end of the widget center: it holds the session's host lock and listens on the
// socket beside it, turning each request line into a signal. While one server lives, no other
// can be opened for the same socket, in this process or another.
class WidgetHostServer final : public QObject {
    Q_OBJECT

public:
    enum class OpenError { alreadyRunning, failed };

    struct Failure {
        OpenError error;
        std::string message;
    };

    // Takes the lock "<socket>.lock" and listens on the socket, replacing a stale one.
    static std::expected<std::unique_ptr<WidgetHostServer>, Failure>
    open(const std::filesystem::path& socketPath);
    // Whether a host holds the lock of the socket now; needs no event loop.
    static bool isRunning(const std::filesystem::path& socketPath);

    ~WidgetHostServer() override;

signals:
    void reloadRequested(const QString& kind);

private:
    WidgetHostServer(int lockDescriptor, std::filesystem::path socketPath);
    void acceptConnections();

    int m_lockDescriptor;
    std::filesystem::path m_socketPath;
    QLocalServer* m_server;
};
