// SPDX-License-Identifier: MIT
#include "WaylandDisplay.h"

#include "LayerSurface.h"
#include "relative-pointer-unstable-v1-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <linux/input-event-codes.h>
#include <vector>
#include <wayland-client.h>
#include <wayland-cursor.h>

#include <QSocketNotifier>
#include <QtGlobal>

namespace {

// Binds at the lower of the two versions: offered 6 and wanted 4 gives 4, offered 3 and wanted 4
// gives 3. Asking for more than the compositor offers is a protocol error, which ends the
// connection. The caller has to pair Proxy with the matching interface, as the cast checks
// nothing.
template <typename Proxy>
Proxy* bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface,
            std::uint32_t offered, std::uint32_t wanted)
{
    return static_cast<Proxy*>(
        wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

// Only asks whether the layer shell is there.
const wl_registry_listener probeListener{
    .global =
        [](void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
            // The flag is set on a match and not cleared by other globals, so the order in which
            // they are announced doesn't matter.
            if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
                *static_cast<bool*>(data) = true;
            }
        },
    .global_remove = [](void*, wl_registry*, std::uint32_t) {},
};

} // namespace

// Works on a throwaway connection with its own registry, so nothing here touches a WaylandDisplay
// object. An unreachable display and a failed roundtrip both count as no layer shell.
bool WaylandDisplay::offersLayerShell(const char* displayName)
{
    wl_display* display = wl_display_connect(displayName);
    if (display == nullptr) {
        return false;
    }
    bool offered = false;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &probeListener, &offered);
    // The compositor announces its globals before it answers the roundtrip, so once this returns
    // without error the flag is final.
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return answered && offered;
}

// Hands out a connection only when bindGlobals has succeeded, so callers can count on a
// compositor, a shm and a layer shell that aren't null.
std::unique_ptr<WaylandDisplay> WaylandDisplay::open(const char* displayName)
{
    wl_display* display = wl_display_connect(displayName);
    if (display == nullptr) {
        return nullptr;
    }
    // The constructor is private, which rules out std::make_unique. From here the object owns the
    // display, so a failed bindGlobals is cleaned up by the destructor.
    std::unique_ptr<WaylandDisplay> connection(new WaylandDisplay(display));
    if (!connection->bindGlobals()) {
        return nullptr;
    }
    return connection;
}

// Takes ownership of the display, which must not be null, as the destructor disconnects it without
// asking.
WaylandDisplay::WaylandDisplay(wl_display* display)
    : m_display(display)
{
}

// Also runs after a bindGlobals that stopped halfway, hence the null checks. Objects made from
// others go before them, such as the outputs' xdg objects before their manager and the pointer
// before its seat. The display goes last because the other proxies all belong to it.
WaylandDisplay::~WaylandDisplay()
{
    // The surface goes before the theme, since the buffer attached to it belongs to the theme.
    if (m_cursorSurface != nullptr) {
        wl_surface_destroy(m_cursorSurface);
    }
    if (m_cursorTheme != nullptr) {
        wl_cursor_theme_destroy(m_cursorTheme);
    }
    for (const auto& output : m_outputs) {
        release(*output);
    }
    releasePointer();
    if (m_relativePointerManager != nullptr) {
        zwp_relative_pointer_manager_v1_destroy(m_relativePointerManager);
    }
    if (m_seat != nullptr) {
        wl_seat_destroy(m_seat);
    }
    if (m_xdgOutputManager != nullptr) {
        zxdg_output_manager_v1_destroy(m_xdgOutputManager);
    }
    if (m_layerShell != nullptr) {
        zwlr_layer_shell_v1_destroy(m_layerShell);
    }
    if (m_shm != nullptr) {
        wl_shm_destroy(m_shm);
    }
    if (m_compositor != nullptr) {
        wl_compositor_destroy(m_compositor);
    }
    if (m_registry != nullptr) {
        wl_registry_destroy(m_registry);
    }
    wl_display_disconnect(m_display);
}

bool WaylandDisplay::bindGlobals()
{
    // The registry's listener must be in place before the first roundtrip, which is what delivers
    // the globals to addGlobal.
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &registryListener, this);
    // The first round brings the globals, the second the outputs' and the seat's descriptions.
    if (wl_display_roundtrip(m_display) < 0 || wl_display_roundtrip(m_display) < 0) {
        return false;
    }
    // These three are required. The seat, the xdg-output manager and the relative pointer manager
    // may be missing, and the code that uses them checks for null.
    if (m_compositor == nullptr || m_shm == nullptr || m_layerShell == nullptr) {
        return false;
    }
    // The notifiers are made only now because the roundtrips above read the socket themselves.
    // flush and checkConnection use both without a null check, so neither may run before this
    // point.
    m_readable = new QSocketNotifier(wl_display_get_fd(m_display), QSocketNotifier::Read, this);
    connect(m_readable, &QSocketNotifier::activated, this, &WaylandDisplay::readEvents);
    m_writable = new QSocketNotifier(wl_display_get_fd(m_display), QSocketNotifier::Write, this);
    // A socket is writable nearly all the time, so an enabled notifier would fire without pause.
    // flush turns it on only while something is waiting to be sent.
    m_writable->setEnabled(false);
    connect(m_writable, &QSocketNotifier::activated, this, &WaylandDisplay::flush);
    return true;
}

const wl_registry_listener WaylandDisplay::registryListener{
    .global =
        [](void* data, wl_registry*, std::uint32_t name, const char* interface,
           std::uint32_t version) {
            static_cast<WaylandDisplay*>(data)->addGlobal(name, interface, version);
        },
    .global_remove =
        [](void* data, wl_registry*, std::uint32_t name) {
            static_cast<WaylandDisplay*>(data)->removeGlobal(name);
        },
};

// Globals may be announced in any order and also long after start-up. Whatever depends on two of
// them is therefore tried from both sides, through watchOutput and watchPointerMotion, and the one
// that arrives second completes the pair.
void WaylandDisplay::addGlobal(std::uint32_t name, const char* interface, std::uint32_t version)
{
    const auto is = [interface](const wl_interface& known) {
        return std::strcmp(interface, known.name) == 0;
    };
    if (is(wl_compositor_interface)) {
        // Version 4 for damage in buffer coordinates.
        m_compositor = bind<wl_compositor>(m_registry, name, &wl_compositor_interface, version, 4);
    } else if (is(wl_shm_interface)) {
        m_shm = bind<wl_shm>(m_registry, name, &wl_shm_interface, version, 1);
    } else if (is(zwlr_layer_shell_v1_interface)) {
        m_layerShell =
            bind<zwlr_layer_shell_v1>(m_registry, name, &zwlr_layer_shell_v1_interface, version, 4);
    } else if (is(zxdg_output_manager_v1_interface)) {
        m_xdgOutputManager = bind<zxdg_output_manager_v1>(
            m_registry, name, &zxdg_output_manager_v1_interface, version, 3);
        // Catches up on outputs announced before the manager; those announced later are watched as
        // they are added.
        for (const auto& output : m_outputs) {
            watchOutput(*output);
        }
    } else if (is(zwp_relative_pointer_manager_v1_interface)) {
        m_relativePointerManager = bind<zwp_relative_pointer_manager_v1>(
            m_registry, name, &zwp_relative_pointer_manager_v1_interface, version, 1);
        watchPointerMotion();
    } else if (is(wl_seat_interface) && m_seat == nullptr) {
        // The first seat is the user's; version 5 for the pointer's frame events.
        m_seat = bind<wl_seat>(m_registry, name, &wl_seat_interface, version, 5);
        wl_seat_add_listener(m_seat, &seatListener, this);
    } else if (is(wl_output_interface)) {
        // Each Output lives on the heap because its address is the listeners' user data. It has to
        // stay put while m_outputs grows and moves its pointers.
        auto output = std::make_unique<Output>();
        output->display = this;
        output->globalName = name;
        // Version 2 for the scale, 3 to let go of it.
        output->output = bind<wl_output>(m_registry, name, &wl_output_interface, version, 3);
        wl_output_add_listener(output->output, &outputListener, output.get());
        watchOutput(*output);
        m_outputs.push_back(std::move(output));
    }
}

// Handles outputs alone; the name of any other global finds no match and is ignored.
void WaylandDisplay::removeGlobal(std::uint32_t name)
{
    const auto gone = std::find_if(m_outputs.begin(), m_outputs.end(), [name](const auto& output) {
        return output->globalName == name;
    });
    if (gone == m_outputs.end()) {
        return;
    }
    // The proxies go first, since their listeners point at the Output that erase frees. The signal
    // comes last, so receivers see the list without it.
    release(**gone);
    m_outputs.erase(gone);
    Q_EMIT outputsChanged();
}

// Leaves the Output's pointers dangling, so the caller must drop the Output afterwards and not
// release it twice.
void WaylandDisplay::release(Output& output)
{
    if (output.xdgOutput != nullptr) {
        zxdg_output_v1_destroy(output.xdgOutput);
    }
    // The release request exists from version 3 on. An output bound at an older version can only
    // have its client-side proxy destroyed, without telling the compositor.
    if (wl_output_get_version(output.output) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
        wl_output_release(output.output);
    } else {
        wl_output_destroy(output.output);
    }
}

// Does nothing without a manager or when the output is already watched, so it can be called again
// at any time.
void WaylandDisplay::watchOutput(Output& output)
{
    if (m_xdgOutputManager == nullptr || output.xdgOutput != nullptr) {
        return;
    }
    output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(m_xdgOutputManager, output.output);
    zxdg_output_v1_add_listener(output.xdgOutput, &xdgOutputListener, &output);
}

// Position and size are taken from here only until xdg-output has reported; from then on
// logicalArea keeps these events from overwriting its values. The empty handlers are needed too,
// because libwayland aborts when an event finds a null slot.
const wl_output_listener WaylandDisplay::outputListener{
    .geometry =
        [](void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t,
           std::int32_t, const char*, const char*, std::int32_t) {
            auto& output = *static_cast<Output*>(data);
            if (!output.logicalArea) {
                output.area.moveTopLeft({x, y});
            }
        },
    .mode =
        [](void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height,
           std::int32_t) {
            // An output may list several modes; only the one in use counts for its size.
            if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) {
                static_cast<Output*>(data)->modePixels = QSize(width, height);
            }
        },
    .done =
        [](void* data, wl_output*) {
            auto& output = *static_cast<Output*>(data);
            if (!output.logicalArea) {
                // Worked out at done because mode and scale arrive as separate events and both
                // must be in. A mode of 3840x2160 at scale 2 gives an area of 1920x1080.
                output.area.setSize(output.modePixels / output.scale);
            }
            Q_EMIT output.display->outputsChanged();
        },
    .scale = [](void* data, wl_output*,
                std::int32_t factor) { static_cast<Output*>(data)->scale = std::max(1, factor); },
    .name = [](void*, wl_output*, const char*) {},
    .description = [](void*, wl_output*, const char*) {},
};

// Either event marks the area as logical, which stops outputListener from changing it. These
// values are already in layout coordinates and need no division by the scale.
const zxdg_output_v1_listener WaylandDisplay::xdgOutputListener{
    .logical_position =
        [](void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
            auto& output = *static_cast<Output*>(data);
            output.logicalArea = true;
            output.area.moveTopLeft({x, y});
        },
    .logical_size =
        [](void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
            auto& output = *static_cast<Output*>(data);
            output.logicalArea = true;
            output.area.setSize({width, height});
        },
    .done = [](void* data,
               zxdg_output_v1*) { Q_EMIT static_cast<Output*>(data)->display->outputsChanged(); },
    .name = [](void*, zxdg_output_v1*, const char*) {},
    .description = [](void*, zxdg_output_v1*, const char*) {},
};

// QRect leaves out the far edge: with one output at x 0 and 1920 wide and another beginning at
// 1920, the point x 1920 belongs to the second. The result is valid until that output is removed.
const WaylandDisplay::Output* WaylandDisplay::outputAt(QPoint point) const
{
    const auto holder =
        std::find_if(m_outputs.begin(), m_outputs.end(),
                     [point](const auto& output) { return output->area.contains(point); });
    if (holder != m_outputs.end()) {
        return holder->get();
    }
    return m_outputs.empty() ? nullptr : m_outputs.front().get();
}

// Looking an output up by its global name again gives null once it is gone, where a kept Output
// pointer would dangle.
const WaylandDisplay::Output* WaylandDisplay::output(std::uint32_t globalName) const
{
    const auto found =
        std::find_if(m_outputs.begin(), m_outputs.end(),
                     [globalName](const auto& output) { return output->globalName == globalName; });
    return found == m_outputs.end() ? nullptr : found->get();
}

namespace {

// The surface can be null in an enter event when the client has already destroyed it while the
// event was on its way.
LayerSurface* layerSurfaceOf(wl_surface* surface)
{
    // Only layer surfaces carry user data; the cursor's surface has none.
    return surface == nullptr ? nullptr
                              : static_cast<LayerSurface*>(wl_surface_get_user_data(surface));
}

// Themes name the same shape in different ways: the X11 core names, the CSS ones, older ones.
std::vector<const char*> cursorNames(Qt::CursorShape shape)
{
    // Names are in order of preference, and showCursor takes the first one the theme has. Both
    // hand lists end in left_ptr, so a theme without hands still gives an arrow.
    switch (shape) {
    case Qt::OpenHandCursor:
        return {"openhand", "grab", "hand1", "left_ptr"};
    case Qt::ClosedHandCursor:
        return {"closedhand", "grabbing", "dnd-move", "left_ptr"};
    default:
        return {"left_ptr", "default"};
    }
}

// Wayland's fixed-point numbers have 8 fractional bits, so a raw 384 becomes 1.5.
QPointF pointOf(wl_fixed_t x, wl_fixed_t y)
{
    return {wl_fixed_to_double(x), wl_fixed_to_double(y)};
}

} // namespace

const wl_seat_listener WaylandDisplay::seatListener{
    .capabilities =
        [](void* data, wl_seat*, std::uint32_t capabilities) {
            static_cast<WaylandDisplay*>(data)->setSeatCapabilities(capabilities);
        },
    .name = [](void*, wl_seat*, const char*) {},
};

// The event carries the full set of capabilities each time, so it also comes when, say, only a
// keyboard was added. Comparing with m_pointer avoids making a second pointer then.
void WaylandDisplay::setSeatCapabilities(std::uint32_t capabilities)
{
    const bool hasPointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    if (hasPointer && m_pointer == nullptr) {
        m_pointer = wl_seat_get_pointer(m_seat);
        wl_pointer_add_listener(m_pointer, &pointerListener, this);
        watchPointerMotion();
    } else if (!hasPointer && m_pointer != nullptr) {
        releasePointer();
    }
}

// Called when the pointer appears and when the manager does; it acts once both are there and does
// nothing if the motion is already watched.
void WaylandDisplay::watchPointerMotion()
{
    if (m_pointer == nullptr || m_relativePointerManager == nullptr ||
        m_relativePointer != nullptr) {
        return;
    }
    m_relativePointer =
        zwp_relative_pointer_manager_v1_get_relative_pointer(m_relativePointerManager, m_pointer);
    zwp_relative_pointer_v1_add_listener(m_relativePointer, &relativePointerListener, this);
}

// The relative pointer goes first, as it was made from the pointer. Both are reset to null so that
// a pointer plugged in later is set up afresh by setSeatCapabilities.
void WaylandDisplay::releasePointer()
{
    if (m_relativePointer != nullptr) {
        zwp_relative_pointer_v1_destroy(m_relativePointer);
        m_relativePointer = nullptr;
    }
    if (m_pointer != nullptr) {
        wl_pointer_release(m_pointer);
        m_pointer = nullptr;
    }
    m_pointerFocus = nullptr;
}

// Passes on the accelerated travel, the one that matches the visible pointer; the unaccelerated
// pair is ignored. Travel is dropped while no layer surface has the focus.
const zwp_relative_pointer_v1_listener WaylandDisplay::relativePointerListener{
    .relative_motion =
        [](void* data, zwp_relative_pointer_v1*, std::uint32_t, std::uint32_t, wl_fixed_t dx,
           wl_fixed_t dy, wl_fixed_t, wl_fixed_t) {
            auto& display = *static_cast<WaylandDisplay*>(data);
            if (display.m_pointerFocus != nullptr) {
                display.m_pointerFocus->pointerTravelled(pointOf(dx, dy));
            }
        },
};

const wl_pointer_listener WaylandDisplay::pointerListener{
    .enter =
        [](void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
           wl_fixed_t y) {
            auto& display = *static_cast<WaylandDisplay*>(data);
            // The serial must be stored before showCursor, which sends it along: the compositor
            // ignores a cursor request with an outdated one. The cursor has to be set on each
            // enter, since its image is undefined until then. No flush is needed here, as
            // readEvents does it after dispatching.
            display.m_pointerFocus = layerSurfaceOf(surface);
            display.m_enterSerial = serial;
            display.m_pointerPosition = pointOf(x, y);
            display.showCursor();
        },
    .leave =
        [](void* data, wl_pointer*, std::uint32_t, wl_surface*) {
            auto& display = *static_cast<WaylandDisplay*>(data);
            if (display.m_pointerFocus != nullptr) {
                display.m_pointerFocus->pointerLeft();
            }
            display.m_pointerFocus = nullptr;
        },
    .motion =
        [](void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
            auto& display = *static_cast<WaylandDisplay*>(data);
            display.m_pointerPosition = pointOf(x, y);
            if (display.m_pointerFocus != nullptr) {
                display.m_pointerFocus->pointerMoved(display.m_pointerPosition);
            }
        },
    .button =
        [](void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button,
           std::uint32_t state) {
            auto& display = *static_cast<WaylandDisplay*>(data);
            if (display.m_pointerFocus != nullptr) {
                // Button events carry no coordinates, so the place is the one last stored by enter
                // or motion.
                display.m_pointerFocus->pointerButton(
                    button, state == WL_POINTER_BUTTON_STATE_PRESSED, display.m_pointerPosition);
            }
        },
    .axis = [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
    .frame = [](void*, wl_pointer*) {},
    .axis_source = [](void*, wl_pointer*, std::uint32_t) {},
    .axis_stop = [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    .axis_discrete = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
    .axis_value120 = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
};

// When the pointer is elsewhere nothing is sent, since the next enter asks the surface for its
// cursor anyway. The flush is needed because this can be called outside event handling.
void WaylandDisplay::setCursor(const LayerSurface& surface)
{
    if (m_pointerFocus == &surface) {
        showCursor();
        flush();
    }
}

// The comparison keeps the focus when some other surface goes. Without the reset, the next pointer
// event would be delivered through a dangling pointer.
void WaylandDisplay::forget(const LayerSurface& surface)
{
    if (m_pointerFocus == &surface) {
        m_pointerFocus = nullptr;
    }
}

void WaylandDisplay::showCursor()
{
    if (m_pointer == nullptr || m_pointerFocus == nullptr) {
        return;
    }
    // The theme is loaded at the size for the sharpest output the pointer may be on.
    int scale = 1;
    for (const auto& output : m_outputs) {
        scale = std::max(scale, output->scale);
    }
    // The theme is kept between calls and loaded anew only when the scale changes, or when the
    // previous load failed and left null.
    if (m_cursorTheme == nullptr || m_cursorScale != scale) {
        if (m_cursorTheme != nullptr) {
            wl_cursor_theme_destroy(m_cursorTheme);
        }
        const QByteArray size = qgetenv("XCURSOR_SIZE");
        // An unset, unreadable or non-positive size falls back to 24. At scale 2 that loads a 48
        // pixel theme.
        const int points = size.toInt() > 0 ? size.toInt() : 24;
        const QByteArray theme = qgetenv("XCURSOR_THEME");
        m_cursorTheme = wl_cursor_theme_load(theme.isEmpty() ? nullptr : theme.constData(),
                                             points * scale, m_shm);
        m_cursorScale = scale;
    }
    wl_cursor* cursor = nullptr;
    if (m_cursorTheme != nullptr) {
        for (const char* name : cursorNames(m_pointerFocus->cursor())) {
            cursor = wl_cursor_theme_get_cursor(m_cursorTheme, name);
            if (cursor != nullptr) {
                break;
            }
        }
    }
    // Without a usable shape no request is sent, and the pointer's image is left as it is.
    if (cursor == nullptr || cursor->image_count == 0) {
        return;
    }
    // Only the first image is shown, so an animated cursor stands still.
    wl_cursor_image* image = cursor->images[0];
    if (m_cursorSurface == nullptr) {
        m_cursorSurface = wl_compositor_create_surface(m_compositor);
    }
    wl_surface_set_buffer_scale(m_cursorSurface, scale);
    // The buffer belongs to the theme and must not be destroyed here.
    wl_surface_attach(m_cursorSurface, wl_cursor_image_get_buffer(image), 0, 0);
    wl_surface_damage_buffer(m_cursorSurface, 0, 0, static_cast<std::int32_t>(image->width),
                             static_cast<std::int32_t>(image->height));
    wl_surface_commit(m_cursorSurface);
    // The hotspot is given in surface coordinates while the theme counts pixels: 9 pixels at scale
    // 2 become 4, rounded down.
    wl_pointer_set_cursor(m_pointer, m_enterSerial, m_cursorSurface,
                          static_cast<std::int32_t>(image->hotspot_x) / scale,
                          static_cast<std::int32_t>(image->hotspot_y) / scale);
}

// Also the slot of the write notifier, so a flush cut short by a full socket resumes by itself and
// switches the notifier off when done. Failures other than a full socket are left to
// checkConnection.
void WaylandDisplay::flush()
{
    if (wl_display_flush(m_display) < 0 && errno == EAGAIN) {
        // The socket is full: the rest goes once it takes more.
        m_writable->setEnabled(true);
        return;
    }
    m_writable->setEnabled(false);
    checkConnection();
}

// Follows libwayland's protocol for reading: announce the read, read, then dispatch. The
// listeners' handlers run inside the dispatch calls, on the thread that owns the notifier.
void WaylandDisplay::readEvents()
{
    // Preparing fails while events are still queued, so these are dispatched until the queue is
    // empty. Once it succeeds, the read below must follow, as it ends the announced read.
    while (wl_display_prepare_read(m_display) != 0) {
        if (wl_display_dispatch_pending(m_display) < 0) {
            checkConnection();
            return;
        }
    }
    // Reading only puts events in the queue; the dispatch after it calls the handlers.
    if (wl_display_read_events(m_display) == 0) {
        wl_display_dispatch_pending(m_display);
    }
    // Sends the requests the handlers have made, such as a new cursor, and reaches checkConnection
    // if the read has failed.
    flush();
}

void WaylandDisplay::checkConnection()
{
    const int error = wl_display_get_error(m_display);
    // The read notifier doubles as the mark that the loss was already reported, so later flushes
    // on the dead connection don't repeat the warning.
    if (error == 0 || !m_readable->isEnabled()) {
        return;
    }
    // The compositor went away or refused a request; the surfaces stay where they were last
    // seen, and nothing more is read.
    qWarning("Wayland connection lost: %s", std::strerror(error));
    // A closed socket keeps reporting itself as readable, so a notifier left on would call
    // readEvents over and over.
    m_readable->setEnabled(false);
    m_writable->setEnabled(false);
}
