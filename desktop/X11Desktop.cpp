#include "X11Desktop.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>

namespace X11Desktop {

namespace {

xcb_connection_t* connection()
{
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

xcb_atom_t atom(xcb_connection_t* x11, std::string_view name)
{
    const auto cookie =
        xcb_intern_atom(x11, 0, static_cast<std::uint16_t>(name.size()), name.data());
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> reply(
        xcb_intern_atom_reply(x11, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

} // namespace

void keepOnDesktop(QWidget& window)
{
    xcb_connection_t* x11 = connection();
    if (!x11) {
        return;
    }
    const auto id = static_cast<xcb_window_t>(window.winId());
    std::vector<xcb_atom_t> states;
    for (std::string_view name : {"_NET_WM_STATE_BELOW", "_NET_WM_STATE_STICKY",
                                  "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        states.push_back(atom(x11, name));
    }
    xcb_change_property(x11, XCB_PROP_MODE_REPLACE, id, atom(x11, "_NET_WM_STATE"), XCB_ATOM_ATOM,
                        32, static_cast<std::uint32_t>(states.size()), states.data());
    const std::uint32_t everyDesktop = 0xFFFFFFFF;
    xcb_change_property(x11, XCB_PROP_MODE_REPLACE, id, atom(x11, "_NET_WM_DESKTOP"),
                        XCB_ATOM_CARDINAL, 32, 1, &everyDesktop);
    xcb_flush(x11);
}

void dropShadow(QWidget& window)
{
    xcb_connection_t* x11 = connection();
    if (!x11) {
        return;
    }
    const std::uint32_t none = 0;
    xcb_change_property(x11, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()),
                        atom(x11, "_COMPTON_SHADOW"), XCB_ATOM_CARDINAL, 32, 1, &none);
    xcb_flush(x11);
}

bool compositorRunning()
{
    xcb_connection_t* x11 = connection();
    if (!x11) {
        return true;
    }
    // Monitors are one X screen under RandR, the first.
    const xcb_atom_t selection = atom(x11, "_NET_WM_CM_S0");
    const std::unique_ptr<xcb_get_selection_owner_reply_t, FreeReply> reply(
        xcb_get_selection_owner_reply(x11, xcb_get_selection_owner(x11, selection), nullptr));
    return reply && reply->owner != XCB_WINDOW_NONE;
}

} // namespace X11Desktop
