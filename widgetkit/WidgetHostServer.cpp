// SPDX-License-Identifier: MIT
#include "WidgetHostServer.h"

#include "QtText.h"
#include "WidgetHostProtocol.h"

// Takes the channel's lock before listening on it, so a second host is turned away without
// touching the first one's socket. Each received line that parses as a reload request then becomes
// reloadRequested.
std::expected<std::unique_ptr<WidgetHostServer>, WidgetHostServer::Failure>
WidgetHostServer::open(const SessionChannel& channel, Logger logger)
{
    std::expected<std::optional<SessionLock>, std::string> lock = SessionLock::acquire(channel);
    if (!lock) {
        return std::unexpected(Failure{OpenError::failed, lock.error()});
    }
    // No error but no lock either: another holder has it, reported apart from a real failure.
    if (!*lock) {
        return std::unexpected(Failure{OpenError::alreadyRunning, "a widget host is running"});
    }
    auto server = SessionServer::listen(
        channel, SessionServerLimits{.maximumLineLength = WidgetHostProtocol::maximumLineLength},
        std::move(logger));
    if (!server) {
        return std::unexpected(Failure{OpenError::failed, server.error()});
    }
    return std::unique_ptr<WidgetHostServer>(
        new WidgetHostServer(std::move(**lock), std::move(*server)));
}

// m_lock is declared before m_server, so on destruction the server goes first and the lock is
// released last.
WidgetHostServer::WidgetHostServer(SessionLock lock, std::unique_ptr<SessionServer> server)
    : m_lock(std::move(lock))
    , m_server(std::move(server))
{
    connect(m_server.get(), &SessionServer::lineReceived, this, [this](const QByteArray& line) {
        const std::optional<std::string> kind = WidgetHostProtocol::reloadKind(
            std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
        // "reload clock" emits "clock"; a bare "reload " yields no kind and is dropped silently.
        if (kind) {
            Q_EMIT reloadRequested(qText(*kind));
        }
    });
}
