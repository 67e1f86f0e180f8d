// SPDX-License-Identifier: MIT
#pragma once

#include "Logger.h"
#include "SessionChannel.h"
#include "SessionServer.h"

#include <expected>
#include <memory>
#include <string>

#include <QObject>

// The host's end of the widget center, on the host's session channel: it holds the channel's
// lock and turns each reload line into a signal. While one server lives, no other can be opened
// for the same channel, in this process or another.
class WidgetHostServer final : public QObject {
    Q_OBJECT

public:
    enum class OpenError { alreadyRunning, failed };

    struct Failure {
        OpenError error;
        std::string message;
    };

    static std::expected<std::unique_ptr<WidgetHostServer>, Failure>
    open(const SessionChannel& channel, Logger logger);

Q_SIGNALS:
    void reloadRequested(const QString& kind);

private:
    WidgetHostServer(SessionLock lock, std::unique_ptr<SessionServer> server);

    SessionLock m_lock;
    std::unique_ptr<SessionServer> m_server;
};
