// SPDX-License-Identifier: MIT
#include "X11Desktop.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>
#include <xcb/shape.h>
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

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

xcb_atom_t atom(xcb_connection_t* x11, std::string_view name)
{
    const auto cookie =
        xcb_intern_atom(x11, 0, static_cast<std::uint16_t>(name.size()), name.data());
    const ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(x11, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The KDE name is how KWin hears "not in the window switcher"; the others are EWMH.
constexpr std::array desktopStates{
    std::string_view("_NET_WM_STATE_BELOW"),
    std::string_view("_NET_WM_STATE_STICKY"),
    std::string_view("_NET_WM_STATE_SKIP_TASKBAR"),
    std::string_view("_NET_WM_STATE_SKIP_PAGER"),
    std::string_view("_KDE_NET_WM_STATE_SKIP_SWITCHER"),
};

constexpr std::uint32_t everyDesktop = 0xFFFFFFFF;

xcb_window_t idOf(QWidget& window)
{
    return static_cast<xcb_window_t>(window.winId());
}

xcb_window_t rootOf(xcb_connection_t* x11)
{
    return xcb_setup_roots_iterator(xcb_get_setup(x11)).data->root;
}

void sendToRoot(xcb_connection_t* x11, xcb_window_t window, xcb_atom_t type,
                std::array<std::uint32_t, 5> data)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    for (std::size_t i = 0; i < data.size(); ++i) {
        message.data.data32[i] = data[i];
    }
    xcb_send_event(x11, 0, rootOf(x11),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

void shapeInput(xcb_connection_t* x11, xcb_window_t window, std::optional<QRect> area)
{
    if (!area) {
        // The window's whole extent again.
        xcb_shape_mask(x11, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, window, 0, 0, XCB_NONE);
        return;
    }
    const xcb_rectangle_t rectangle{
        static_cast<std::int16_t>(area->x()), static_cast<std::int16_t>(area->y()),
        static_cast<std::uint16_t>(area->width()), static_cast<std::uint16_t>(area->height())};
    xcb_shape_rectangles(x11, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                         window, 0, 0, 1, &rectangle);
}

} // namespace

void prepareDesktopWindow(QWidget& window)
{
    xcb_connection_t* x11 = connection();
    if (!x11) {
        return;
    }
    const xcb_window_t id = idOf(window);
    std::vector<xcb_atom_t> states;
    for (std::string_view name : desktopStates) {
        states.push_back(atom(x11, name));
    }
    // Qt adds its own states (below, for the stays-on-bottom flag) to these when it maps the
    // window, keeping what is already there.
    xcb_change_property(x11, XCB_PROP_MODE_REPLACE, id, atom(x11, "_NET_WM_STATE"), XCB_ATOM_ATOM,
                        32, static_cast<std::uint32_t>(states.size()), states.data());
    xcb_change_property(x11, XCB_PROP_MODE_REPLACE, id, atom(x11, "_NET_WM_DESKTOP"),
                        XCB_ATOM_CARDINAL, 32, 1, &everyDesktop);
    // Qt adds KDE's override type to frameless windows, which KWin takes for a window outside
    // its stacking rules.
    const xcb_atom_t normal = atom(x11, "_NET_WM_WINDOW_TYPE_NORMAL");
    xcb_change_property(x11, XCB_PROP_MODE_REPLACE, id, atom(x11, "_NET_WM_WINDOW_TYPE"),
                        XCB_ATOM_ATOM, 32, 1, &normal);
    xcb_flush(x11);
}

void requestDesktopStates(QWidget& window)
{
    xcb_connection_t* x11 = connection();
    if (!x11) {
        return;
    }
    const xcb_window_t id = idOf(window);
    const xcb_atom_t wmState = atom(x11, "_NET_WM_STATE");
    constexpr std::uint32_t add = 1;
    // Source indication 2: a pager or similar acting for the user, which managers obey rather
    // than weigh against focus stealing rules.
    constexpr std::uint32_t fromPager = 2;
    for (std::string_view name : desktopStates) {
        sendToRoot(x11, id, wmState, {add, atom(x11, name), 0, fromPager, 0});
    }
    sendToRoot(x11, id, atom(x11, "_NET_WM_DESKTOP"), {everyDesktop, fromPager, 0, 0, 0});
    xcb_flush(x11);
}

void setInputArea(QWidget& window, std::optional<QRect> area)
{
    xcb_connection_t* x11 = connection();
    if (!x11) {
        return;
    }
    shapeInput(x11, idOf(window), area);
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
    const ReplyPtr<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(x11, xcb_get_selection_owner(x11, selection), nullptr));
    return reply && reply->owner != XCB_WINDOW_NONE;
}

} // namespace X11Desktop
