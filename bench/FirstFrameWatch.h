// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

struct xcb_connection_t;

// Watches the X display for the moment a program's window first shows a drawn frame: the
// screen's drawing as the DAMAGE extension reports it, inside the mapped window of the given
// title, once what the window holds is more than one plain colour (a background alone is no
// frame). The same for every program it watches, so their start-up times compare.
class FirstFrameWatch {
public:
    using Clock = std::chrono::steady_clock;

    // On the display that DISPLAY names; an error when there is none or it lacks DAMAGE.
    static std::expected<FirstFrameWatch, std::string> connect();

    FirstFrameWatch(FirstFrameWatch&& other) noexcept;
    FirstFrameWatch& operator=(FirstFrameWatch&&) = delete;
    ~FirstFrameWatch();

    // Forgets what the display reported so far: call before starting the program.
    void reset();

    // When the window titled `title` first showed a frame, waiting at most `limit`.
    std::optional<Clock::time_point> waitForFrame(std::string_view title,
                                                  std::chrono::milliseconds limit);

private:
    struct Area {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
    };

    FirstFrameWatch(xcb_connection_t* connection, std::uint32_t root, std::uint8_t damageEvent);

    std::optional<std::uint32_t> findTitled(std::uint32_t window, std::string_view title,
                                            int depth);
    std::string titleOf(std::uint32_t window);
    std::optional<Area> areaOf(std::uint32_t window);
    bool showsFrame(std::uint32_t window, const Area& area);

    xcb_connection_t* m_connection;
    std::uint32_t m_root;
    std::uint8_t m_damageEvent;
};
