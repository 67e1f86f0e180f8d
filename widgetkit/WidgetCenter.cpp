// SPDX-License-Identifier: MIT
#include "WidgetCenter.h"

#include "SessionClient.h"
#include "WidgetHostProtocol.h"

// Sends a reload request as one line to the widget host's session socket, whose path is fixed at
// construction and stays empty when no session channel can be had.
LocalWidgetCenter::LocalWidgetCenter(std::filesystem::path socketPath)
    : m_socketPath(std::move(socketPath))
{
}

LocalWidgetCenter::LocalWidgetCenter(const Environment& environment)
    : LocalWidgetCenter(socketPath(environment))
{
}

std::filesystem::path LocalWidgetCenter::socketPath(const Environment& environment)
{
    const std::expected<SessionChannel, std::string> channel =
        sessionChannel(environment, WidgetHostProtocol::channelName);
    // The error text is dropped: the empty path alone tells reloadTimelines to do nothing.
    return channel ? channel->socketPath() : std::filesystem::path();
}

void LocalWidgetCenter::reloadTimelines(const std::string& kind)
{
    if (!m_socketPath.empty()) {
        postToSession(m_socketPath, WidgetHostProtocol::reloadLine(kind));
    }
}
