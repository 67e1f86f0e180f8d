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

// The widget center of this desktop: one line to the widget host's local socket. With no host
// running (no socket, or nobody listening) a request does nothing. It never blocks and needs no
// event loop, so any thread or a plain command may use it.
class LocalWidgetCenter final : public WidgetCenter {
public:
    explicit LocalWidgetCenter(std::filesystem::path socketPath);
    // The host of this user session.
    explicit LocalWidgetCenter(const Environment& environment = processEnvironment());

    void reloadTimelines(const std::string& kind) override;

    // Where the host of this user session listens: "pomi-widget-host.socket" in
    // $XDG_RUNTIME_DIR, or in the temporary folder with the user id in its name when that is
    // unset.
    static std::filesystem::path socketPath(const Environment& environment);

private:
    std::filesystem::path m_socketPath;
};
