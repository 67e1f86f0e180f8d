// SPDX-License-Identifier: MIT
#pragma once

#include "Environment.h"

#include <filesystem>
#include <string>

// How a program asks the desktop's widget host for fresh timelines. Requests are fire and forget:
// whether and when the host reloads is its own affair, and nothing is reported back.
class WidgetCenter {
public:
    virtual ~WidgetCenter() = default;

    // Every placed widget of the kind asks its provider for a new timeline.
    virtual void reloadTimelines(const std::string& kind) = 0;
};

// The widget center of this desktop: one line on the widget host's session channel. With no host
// running (no socket, or nobody listening) a request does nothing. It never blocks and needs no
// event loop, so any thread or a plain command may use it.
class LocalWidgetCenter final : public WidgetCenter {
public:
    explicit LocalWidgetCenter(std::filesystem::path socketPath);
    // The host of this user session.
    explicit LocalWidgetCenter(const Environment& environment = processEnvironment());

    void reloadTimelines(const std::string& kind) override;

    // Where the host of this user session listens, in the session's runtime folder; empty when
    // there is no private one.
    static std::filesystem::path socketPath(const Environment& environment);

private:
    std::filesystem::path m_socketPath;
};
