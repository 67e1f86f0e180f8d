// SPDX-License-Identifier: MIT
#include "FirstFrameWatch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <utility>
#include <xcb/damage.h>
#include <xcb/xcb.h>

namespace {

// XCB hands out replies and events as malloc'd memory that the caller must free; this deleter has
// Owned do it on every return path.
struct FreeReply {
    void operator()(void* reply) const noexcept { std::free(reply); }
};

template <typename Reply>
using Owned = std::unique_ptr<Reply, FreeReply>;

// Waits one round trip for the server. The 0 lets the server create a name it does not know yet,
// so only a failed reply gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* connection, std::string_view name)
{
    const Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

} // namespace

// Until the returned object takes the connection over, each failure path has to close it itself.
std::expected<FirstFrameWatch, std::string> FirstFrameWatch::connect()
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns an object even when it fails, and that one must be disconnected too.
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return std::unexpected("no X display (DISPLAY)");
    }
    // This reply belongs to the connection's own cache, so it is neither freed nor put into Owned.
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection, &xcb_damage_id);
    if (damage == nullptr || damage->present == 0) {
        xcb_disconnect(connection);
        return std::unexpected("the X display has no DAMAGE extension");
    }
    // The extension answers nothing before its version is asked.
    std::free(xcb_damage_query_version_reply(
        connection,
        xcb_damage_query_version(connection, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        nullptr));
    // DISPLAY may name a screen after the dot: ":0.1" gives 1, one step along the list.
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int index = 0; index < screenNumber && screens.rem > 0; ++index) {
        xcb_screen_next(&screens);
    }
    const xcb_window_t root = screens.data->root;
    // Every window mapped on the screen, and all drawing onto it: without a compositor, windows
    // draw into the root's pixels.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    // The raw level reports each drawing as it happens; the other levels hold back damage already
    // reported until it is subtracted. The id is not kept, as the damage object ends with the
    // connection.
    xcb_damage_create(connection, xcb_generate_id(connection), root,
                      XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    // Requests sit in a client buffer; without the flush the display might start reporting only
    // after the program has drawn.
    xcb_flush(connection);
    // The server assigns extension event numbers at run time, so the type to look for is the
    // extension's base plus the offset.
    return FirstFrameWatch(connection, root,
                           static_cast<std::uint8_t>(damage->first_event + XCB_DAMAGE_NOTIFY));
}

FirstFrameWatch::FirstFrameWatch(xcb_connection_t* connection, std::uint32_t root,
                                 std::uint8_t damageEvent)
    : m_connection(connection)
    , m_root(root)
    , m_damageEvent(damageEvent)
{
}

// The source is left with a null connection, so its destructor does not close the one now owned
// here.
FirstFrameWatch::FirstFrameWatch(FirstFrameWatch&& other) noexcept
    : m_connection(std::exchange(other.m_connection, nullptr))
    , m_root(other.m_root)
    , m_damageEvent(other.m_damageEvent)
{
}

FirstFrameWatch::~FirstFrameWatch()
{
    if (m_connection != nullptr) {
        xcb_disconnect(m_connection);
    }
}

void FirstFrameWatch::reset()
{
    // The server answers in order, so once this reply is in, all events sent before it are queued
    // and the loop below drops them. Polling alone could miss some still on their way.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        std::free(event);
    }
}

// Works in two phases: map events are searched until the titled window is found, then damage is
// tested against its area. Gives nothing when the limit passes or the connection breaks.
std::optional<FirstFrameWatch::Clock::time_point>
FirstFrameWatch::waitForFrame(std::string_view title, std::chrono::milliseconds limit)
{
    const Clock::time_point deadline = Clock::now() + limit;
    std::optional<xcb_window_t> window;
    std::optional<Area> area;
    while (Clock::now() < deadline) {
        Owned<xcb_generic_event_t> event(xcb_poll_for_event(m_connection));
        if (!event) {
            // No event can also mean a broken connection, which would otherwise keep the loop
            // turning until the deadline.
            if (xcb_connection_has_error(m_connection) != 0) {
                return std::nullopt;
            }
            pollfd watched{
                .fd = xcb_get_file_descriptor(m_connection), .events = POLLIN, .revents = 0};
            // The deadline can pass after the loop's test, and poll takes a negative timeout as no
            // limit, hence the floor of 0.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            ::poll(&watched, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
            continue;
        }
        // Taken before the round trips below, so that their cost does not count as start-up time.
        const Clock::time_point arrived = Clock::now();
        // The top bit only marks events sent by another client; the type is in the lower seven.
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY && !window) {
            // A window manager maps its frame around the program's window, already mapped inside.
            const auto* mapped = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
            window = findTitled(mapped->window, title, 4);
            if (window) {
                area = areaOf(*window);
            }
        } else if (type == m_damageEvent && area) {
            const auto* damage = reinterpret_cast<const xcb_damage_notify_event_t*>(event.get());
            // Both rectangles are in root coordinates. The comparisons are strict, so touching
            // edges do not count: with x 100 and width 200, damage starting at 300 is outside.
            const bool inside =
                damage->area.x < area->x + static_cast<std::int32_t>(area->width) &&
                area->x < damage->area.x + damage->area.width &&
                damage->area.y < area->y + static_cast<std::int32_t>(area->height) &&
                area->y < damage->area.y + damage->area.height;
            // The image is fetched only for overlapping damage, as it copies the whole window. A
            // window still plain waits for the next damage.
            if (inside && showsFrame(*window, *area)) {
                return arrived;
            }
        }
    }
    return std::nullopt;
}

// Searches depth first, a window before its children, and the first exact match wins. A depth of 4
// reaches four levels below the mapped window.
std::optional<std::uint32_t> FirstFrameWatch::findTitled(std::uint32_t window,
                                                         std::string_view title, int depth)
{
    if (titleOf(window) == title) {
        return window;
    }
    if (depth == 0) {
        return std::nullopt;
    }
    // A window destroyed in the meantime gives no reply, which ends this branch only.
    const Owned<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
    if (!tree) {
        return std::nullopt;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int index = 0; index < xcb_query_tree_children_length(tree.get()); ++index) {
        if (std::optional<std::uint32_t> found = findTitled(children[index], title, depth - 1)) {
            return found;
        }
    }
    return std::nullopt;
}

std::string FirstFrameWatch::titleOf(std::uint32_t window)
{
    // Asked once per process; an atom keeps its value as long as the server runs.
    static const xcb_atom_t netName = atom(m_connection, "_NET_WM_NAME");
    for (const xcb_atom_t property : {netName, static_cast<xcb_atom_t>(XCB_ATOM_WM_NAME)}) {
        // The length counts 32-bit units, so at most 1024 bytes of a title are read.
        const Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
            nullptr));
        if (reply && xcb_get_property_value_length(reply.get()) > 0) {
            return std::string(
                static_cast<const char*>(xcb_get_property_value(reply.get())),
                static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
        }
    }
    return {};
}

// Geometry gives a position relative to the parent, which may be a window manager's frame, so the
// origin is translated to the root, where damage is reported.
std::optional<FirstFrameWatch::Area> FirstFrameWatch::areaOf(std::uint32_t window)
{
    const Owned<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
    const Owned<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr));
    if (!geometry || !origin) {
        return std::nullopt;
    }
    return Area{origin->dst_x, origin->dst_y, geometry->width, geometry->height};
}

bool FirstFrameWatch::showsFrame(std::uint32_t window, const Area& area)
{
    const Owned<xcb_get_image_reply_t> image(
        xcb_get_image_reply(m_connection,
                            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                                          static_cast<std::uint16_t>(area.width),
                                          static_cast<std::uint16_t>(area.height), ~0U),
                            nullptr));
    // Two pixels, 8 bytes, are the least that can differ.
    if (!image || xcb_get_image_data_length(image.get()) < 8) {
        return false;
    }
    const std::uint8_t* pixels = xcb_get_image_data(image.get());
    const auto length = static_cast<std::size_t>(xcb_get_image_data_length(image.get()));
    // 32 bits a pixel at depth 24: one plain colour repeats the first four bytes throughout.
    for (std::size_t offset = 4; offset + 4 <= length; offset += 4) {
        // Only three bytes are compared, since the fourth is padding and holds no colour.
        if (std::memcmp(pixels, pixels + offset, 3) != 0) {
            return true;
        }
    }
    return false;
}
