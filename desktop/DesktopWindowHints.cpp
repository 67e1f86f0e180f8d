/*
 * Writes the window's state list and workspace number as properties on its X11 window, over the
 * connection Qt already uses. Property and state names are turned into atoms first, each with a
 * round trip to the server. Without an X11 connection nothing is touched.
 */
#include "DesktopWindowHints.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>

namespace {

// The zero flag makes the server create a name it does not know yet. A failed request gives
// XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* connection, std::string_view name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data());
    // xcb allocates replies with malloc, so the pointer releases them with free.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

} // namespace

void applyDesktopWindowHints(QWidget& window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.winId());

    // Qt adds its own states (below, for the stays-on-bottom flag) to these when it maps the
    // window, keeping what is already there.
    std::array<xcb_atom_t, 4> states{
        atom(connection, "_NET_WM_STATE_BELOW"),
        atom(connection, "_NET_WM_STATE_STICKY"),
        atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
        atom(connection, "_NET_WM_STATE_SKIP_PAGER"),
    };
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom(connection, "_NET_WM_STATE"),
                        XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(states.size()),
                        states.data());
    // Every workspace.
    const std::uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom(connection, "_NET_WM_DESKTOP"),
                        XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    // xcb only queues the changes, and they have no reply to wait for; the flush sends them now.
    xcb_flush(connection);
}
