// SPDX-License-Identifier: MIT
#include "FakeCompositor.h"

#include "relative-pointer-unstable-v1-server-protocol.h"
#include "wlr-layer-shell-unstable-v1-server-protocol.h"

#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <wayland-server.h>

#include <QRegion>
#include <QTemporaryDir>

namespace {

// Plays a small Wayland compositor inside the test process, so that a client's layer surface can
// be inspected and sent pointer events. A thread of its own runs the libwayland event loop:
// requests fill a layer's pending state, and a surface commit makes that state current and answers
// the first time with a configure. Tests read the current state through the accessors and send
// input through commands that are queued and run on that thread. The protocol handlers find the
// shared server through one global pointer, so only one compositor can run at a time.
struct Surface;

struct LayerObject {
    wl_resource* resource = nullptr;
    Surface* surface = nullptr;
    // Requests write here and a commit copies the whole to current. Pending is not reset
    // afterwards, so a value set once holds for later commits too.
    FakeCompositor::Layer pending;
    FakeCompositor::Layer current;
    bool configureSent = false;
};

struct Surface {
    wl_resource* resource = nullptr;
    wl_resource* pendingBuffer = nullptr;
    // Tells a commit without an attach, which keeps the old picture, from an attach of no buffer,
    // which clears it.
    bool attached = false;
    std::int32_t pendingScale = 1;
    // The outer optional says whether a region was set since the last commit; the inner one is
    // empty when the client passed no region, which in Wayland means the whole surface.
    std::optional<std::optional<QRect>> pendingInput;
    // Cleared when the layer object goes first; the layer's own pointer back is cleared when the
    // surface goes first.
    LayerObject* layer = nullptr;
};

// Gives a null image for a buffer that is not shared memory.
QImage pixelsOf(wl_resource* buffer)
{
    wl_shm_buffer* shm = wl_shm_buffer_get(buffer);
    if (shm == nullptr) {
        return {};
    }
    wl_shm_buffer_begin_access(shm);
    const QImage image(static_cast<const uchar*>(wl_shm_buffer_get_data(shm)),
                       wl_shm_buffer_get_width(shm), wl_shm_buffer_get_height(shm),
                       wl_shm_buffer_get_stride(shm), QImage::Format_ARGB32_Premultiplied);
    // The first image only wraps the client's memory. The deep copy must be made before access
    // ends, as the client may draw into the buffer again once it is released.
    QImage copy = image.copy();
    wl_shm_buffer_end_access(shm);
    return copy;
}

} // namespace

namespace {

// What a client that binds a global gets: the implementation, and the events sent at once.
using Greeting = void (*)(FakeCompositor::Server&, wl_resource*);

// What a global hands to its bind callback, which libwayland gives a single data pointer.
struct Binding {
    const wl_interface* interface;
    const void* implementation;
    Greeting greet;
};

} // namespace

struct FakeCompositor::Server {
    mutable std::mutex mutex;
    QTemporaryDir runtime;
    std::string socket = "pomi-test-0";
    wl_display* display = nullptr;
    wl_event_loop* loop = nullptr;
    QSize outputPixels;
    int outputScale = 1;
    // An eventfd that lets other threads interrupt the event loop's wait.
    int wake = -1;
    wl_event_source* wakeSource = nullptr;
    std::vector<std::function<void()>> queue;
    // Held by pointer so that each address given to libwayland stays valid when the vector grows.
    std::vector<std::unique_ptr<Binding>> bindings;
    std::jthread thread;

    wl_resource* pointer = nullptr;
    wl_resource* relativePointer = nullptr;
    // The layer surface made last, until it is destroyed; null when there is none.
    LayerObject* live = nullptr;
    // Counts creations and does not go down, so a test can tell a layer that was remade from one
    // that was kept.
    int layersMade = 0;
    std::uint32_t serial = 0;
    // The last pointer place sent, kept because relative travel is added to it.
    QPointF pointerLocal;

    // Hands a command to the server's thread, since libwayland objects may not be used from
    // several threads at once. It returns without waiting for the command to run.
    void post(std::function<void()> command)
    {
        {
            const std::lock_guard lock(mutex);
            queue.push_back(std::move(command));
        }
        // Queued first and signalled second, so the woken loop finds the command. Several posts
        // may merge into one wake-up, which is fine because the whole queue is run each time.
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = write(wake, &one, sizeof one);
    }

    void commit(Surface& surface);
};

namespace {

// The one compositor of the process, which every resource belongs to.
FakeCompositor::Server* running = nullptr;

// Valid only between the constructor's setting of the pointer and the end of the destructor.
FakeCompositor::Server& serverOf(wl_resource*)
{
    return *running;
}

// Destroying the resource also runs the destructor callback it was registered with, which frees
// the object behind it.
void destroyResource(wl_client*, wl_resource* resource)
{
    wl_resource_destroy(resource);
}

// Regions keep their rectangles in the resource's user data.
const struct wl_region_interface regionImplementation {
    .destroy = destroyResource,
    .add =
        [](wl_client*, wl_resource* resource, std::int32_t x, std::int32_t y, std::int32_t width,
           std::int32_t height) {
            auto* region = static_cast<QRegion*>(wl_resource_get_user_data(resource));
            *region += QRect(x, y, width, height);
        },
    .subtract = [](wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t,
                   std::int32_t) {},
};

Surface& surfaceOf(wl_resource* resource)
{
    return *static_cast<Surface*>(wl_resource_get_user_data(resource));
}

// Attach, scale and input region are only noted here; they take effect together in commit.
const struct wl_surface_interface surfaceImplementation {
    .destroy = destroyResource,
    .attach =
        [](wl_client*, wl_resource* resource, wl_resource* buffer, std::int32_t, std::int32_t) {
            surfaceOf(resource).pendingBuffer = buffer;
            surfaceOf(resource).attached = true;
        },
    .damage = [](wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t,
                 std::int32_t) {},
    .frame = [](wl_client* client, wl_resource*,
                std::uint32_t id) { wl_resource_create(client, &wl_callback_interface, 1, id); },
    .set_opaque_region = [](wl_client*, wl_resource*, wl_resource*) {},
    .set_input_region =
        [](wl_client*, wl_resource* resource, wl_resource* region) {
            std::optional<QRect> area;
            if (region != nullptr) {
                // Only the bounding rectangle is kept: two 10 by 10 squares at x 0 and x 20 are
                // recorded as one area 30 wide.
                area = static_cast<QRegion*>(wl_resource_get_user_data(region))->boundingRect();
            }
            surfaceOf(resource).pendingInput = area;
        },
    .commit = [](wl_client*,
                 wl_resource* resource) { serverOf(resource).commit(surfaceOf(resource)); },
    .set_buffer_transform = [](wl_client*, wl_resource*, std::int32_t) {},
    .set_buffer_scale = [](wl_client*, wl_resource* resource,
                           std::int32_t scale) { surfaceOf(resource).pendingScale = scale; },
    .damage_buffer = [](wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t,
                        std::int32_t) {},
    .offset = [](wl_client*, wl_resource*, std::int32_t, std::int32_t) {},
};

const struct wl_compositor_interface compositorImplementation {
    .create_surface =
        [](wl_client* client, wl_resource* compositor, std::uint32_t id) {
            wl_resource* resource = wl_resource_create(client, &wl_surface_interface,
                                                       wl_resource_get_version(compositor), id);
            auto* surface = new Surface;
            surface->resource = resource;
            wl_resource_set_implementation(resource, &surfaceImplementation, surface,
                                           [](wl_resource* gone) {
                                               Surface* surface = &surfaceOf(gone);
                                               // When a client goes away its objects may be
                                               // destroyed in either order, so each side unhooks
                                               // itself from the other before it is deleted.
                                               if (surface->layer != nullptr) {
                                                   surface->layer->surface = nullptr;
                                               }
                                               delete surface;
                                           });
        },
    .create_region = [](wl_client* client, wl_resource*, std::uint32_t id) {
        wl_resource* resource = wl_resource_create(client, &wl_region_interface, 1, id);
        wl_resource_set_implementation(
            resource, &regionImplementation, new QRegion, [](wl_resource* gone) {
                delete static_cast<QRegion*>(wl_resource_get_user_data(gone));
            });
    },
};

LayerObject& layerOf(wl_resource* resource)
{
    return *static_cast<LayerObject*>(wl_resource_get_user_data(resource));
}

// Each setter touches the pending state only, so tests do not see a value before the surface's
// next commit. Of the four margins, top and left are kept, as a point with left for x.
const struct zwlr_layer_surface_v1_interface layerImplementation {
    .set_size =
        [](wl_client*, wl_resource* resource, std::uint32_t width, std::uint32_t height) {
            layerOf(resource).pending.size =
                QSize(static_cast<int>(width), static_cast<int>(height));
        },
    .set_anchor = [](wl_client*, wl_resource* resource,
                     std::uint32_t anchor) { layerOf(resource).pending.anchor = anchor; },
    .set_exclusive_zone = [](wl_client*, wl_resource* resource,
                             std::int32_t zone) { layerOf(resource).pending.exclusiveZone = zone; },
    .set_margin = [](wl_client*, wl_resource* resource, std::int32_t top, std::int32_t,
                     std::int32_t,
                     std::int32_t left) { layerOf(resource).pending.margins = QPoint(left, top); },
    .set_keyboard_interactivity =
        [](wl_client*, wl_resource* resource, std::uint32_t keyboard) {
            layerOf(resource).pending.keyboard = keyboard;
        },
    .get_popup = [](wl_client*, wl_resource*, wl_resource*) {},
    .ack_configure = [](wl_client*, wl_resource*, std::uint32_t) {}, .destroy = destroyResource,
    .set_layer = [](wl_client*, wl_resource* resource, std::uint32_t layer) {
        layerOf(resource).pending.layer = layer;
    },
};

const struct zwlr_layer_shell_v1_interface layerShellImplementation {
    .get_layer_surface =
        [](wl_client* client, wl_resource* shell, std::uint32_t id, wl_resource* surface,
           wl_resource*, std::uint32_t layer, const char* role) {
            FakeCompositor::Server& server = serverOf(shell);
            auto* object = new LayerObject;
            object->resource = wl_resource_create(client, &zwlr_layer_surface_v1_interface,
                                                  wl_resource_get_version(shell), id);
            // The two are linked both ways: a commit arrives on the surface and must find its
            // layer, and pointer events start from the layer and need its surface.
            object->surface = &surfaceOf(surface);
            object->surface->layer = object;
            object->pending.role = role;
            object->pending.layer = layer;
            server.live = object;
            ++server.layersMade;
            wl_resource_set_implementation(object->resource, &layerImplementation, object,
                                           [](wl_resource* gone) {
                                               LayerObject* layer = &layerOf(gone);
                                               FakeCompositor::Server& owner = serverOf(gone);
                                               // An older layer may be destroyed after its
                                               // successor was made; the newer one must then stay
                                               // live.
                                               if (owner.live == layer) {
                                                   owner.live = nullptr;
                                               }
                                               if (layer->surface != nullptr) {
                                                   layer->surface->layer = nullptr;
                                               }
                                               delete layer;
                                           });
        },
    .destroy = destroyResource,
};

const struct wl_pointer_interface pointerImplementation {
    .set_cursor = [](wl_client*, wl_resource*, std::uint32_t, wl_resource*, std::int32_t,
                     std::int32_t) {},
    .release = destroyResource,
};

const struct wl_seat_interface seatImplementation {
    .get_pointer =
        [](wl_client* client, wl_resource* seat, std::uint32_t id) {
            wl_resource* pointer = wl_resource_create(client, &wl_pointer_interface,
                                                      wl_resource_get_version(seat), id);
            wl_resource_set_implementation(pointer, &pointerImplementation, nullptr, nullptr);
            // The pointer asked for last gets the events; until a client asks, they are dropped.
            serverOf(seat).pointer = pointer;
        },
    .get_keyboard = [](wl_client*, wl_resource*, std::uint32_t) {},
    .get_touch = [](wl_client*, wl_resource*, std::uint32_t) {}, .release = destroyResource,
};

const struct wl_output_interface outputImplementation {
    .release = destroyResource,
};

const struct zwp_relative_pointer_v1_interface relativePointerImplementation {
    .destroy = destroyResource,
};

const struct zwp_relative_pointer_manager_v1_interface relativeManagerImplementation {
    .destroy = destroyResource,
    .get_relative_pointer = [](wl_client* client, wl_resource* manager, std::uint32_t id,
                               wl_resource*) {
        wl_resource* relative =
            wl_resource_create(client, &zwp_relative_pointer_v1_interface, 1, id);
        wl_resource_set_implementation(relative, &relativePointerImplementation, nullptr, nullptr);
        serverOf(manager).relativePointer = relative;
    },
};

// Announces a global whose bind callback makes the resource, attaches the handlers and sends the
// greeting, if there is one. The template accepts any handler table; libwayland takes it as an
// untyped pointer, so it must match the interface given beside it.
template <typename Implementation>
void addGlobal(FakeCompositor::Server& server, const wl_interface* interface, int version,
               const Implementation* implementation, Greeting greet = nullptr)
{
    server.bindings.push_back(std::make_unique<Binding>(Binding{interface, implementation, greet}));
    wl_global_create(
        server.display, interface, version, server.bindings.back().get(),
        [](wl_client* client, void* data, std::uint32_t boundVersion, std::uint32_t id) {
            const auto& bound = *static_cast<Binding*>(data);
            // Made at the version the client bound, which may be lower than the one announced.
            wl_resource* resource =
                wl_resource_create(client, bound.interface, static_cast<int>(boundVersion), id);
            wl_resource_set_implementation(resource, bound.implementation, nullptr, nullptr);
            if (bound.greet != nullptr) {
                bound.greet(serverOf(resource), resource);
            }
        });
}

} // namespace

// Applies what the client has gathered on a surface. Surfaces without a layer are of no interest
// to the tests and leave early.
void FakeCompositor::Server::commit(Surface& surface)
{
    if (surface.pendingInput) {
        if (surface.layer != nullptr) {
            surface.layer->pending.inputArea = *surface.pendingInput;
        }
        surface.pendingInput.reset();
    }
    if (surface.layer == nullptr) {
        return;
    }
    LayerObject& layer = *surface.layer;
    // Copied on each commit, as the scale belongs to the surface while tests read it from the
    // layer.
    layer.pending.bufferScale = surface.pendingScale;
    if (surface.attached) {
        layer.pending.picture =
            surface.pendingBuffer != nullptr ? pixelsOf(surface.pendingBuffer) : QImage();
        if (surface.pendingBuffer != nullptr) {
            // The pixels are copied by now, so the client can have its buffer back at once.
            wl_buffer_send_release(surface.pendingBuffer);
        }
        surface.attached = false;
        surface.pendingBuffer = nullptr;
    }
    layer.current = layer.pending;
    // A layer-shell client must commit once without a buffer and wait for a configure before it
    // draws. The size sent is the one it asked for, and later commits get no further configure.
    if (!layer.configureSent) {
        layer.configureSent = true;
        zwlr_layer_surface_v1_send_configure(
            layer.resource, ++serial, static_cast<std::uint32_t>(layer.current.size.width()),
            static_cast<std::uint32_t>(layer.current.size.height()));
    }
}

FakeCompositor::FakeCompositor(QSize outputPixels, int outputScale, bool layerShell)
    : m_server(std::make_unique<Server>())
{
    Server& server = *m_server;
    server.outputPixels = outputPixels;
    server.outputScale = outputScale;
    // libwayland makes the socket in this directory, so the variable must be set before the socket
    // is added. Clients in the same process then find the socket there by its name.
    setenv("XDG_RUNTIME_DIR", server.runtime.path().toLocal8Bit().constData(), 1);
    server.display = wl_display_create();
    server.loop = wl_display_get_event_loop(server.display);
    if (wl_display_add_socket(server.display, server.socket.c_str()) != 0) {
        throw std::runtime_error("cannot listen on " + server.socket);
    }
    wl_display_init_shm(server.display);
    // Set before the thread starts, as the first bind already looks it up.
    running = &server;
    addGlobal(server, &wl_compositor_interface, 4, &compositorImplementation);
    // Left out to play a desktop without layer shell, where clients find no such global.
    if (layerShell) {
        addGlobal(server, &zwlr_layer_shell_v1_interface, 4, &layerShellImplementation);
    }
    addGlobal(server, &zwp_relative_pointer_manager_v1_interface, 1,
              &relativeManagerImplementation);
    // The capabilities tell the client that it may ask for a pointer. Version 5 is the first with
    // pointer frames, which end each group of pointer events sent below.
    addGlobal(server, &wl_seat_interface, 5, &seatImplementation, [](Server&, wl_resource* seat) {
        wl_seat_send_capabilities(seat, WL_SEAT_CAPABILITY_POINTER);
        wl_seat_send_name(seat, "seat0");
    });
    // A client learns pixels and scale only from these events, and done marks the set as complete.
    addGlobal(server, &wl_output_interface, 3, &outputImplementation,
              [](Server& owner, wl_resource* output) {
                  wl_output_send_geometry(output, 0, 0, 300, 200, WL_OUTPUT_SUBPIXEL_UNKNOWN,
                                          "pomi", "test", WL_OUTPUT_TRANSFORM_NORMAL);
                  wl_output_send_mode(output, WL_OUTPUT_MODE_CURRENT, owner.outputPixels.width(),
                                      owner.outputPixels.height(), 60000);
                  wl_output_send_scale(output, owner.outputScale);
                  wl_output_send_done(output);
              });

    server.wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    server.wakeSource = wl_event_loop_add_fd(
        server.loop, server.wake, WL_EVENT_READABLE,
        [](int fd, std::uint32_t, void*) {
            std::uint64_t count = 0;
            // Reading sets the counter back to zero; otherwise the descriptor would stay readable
            // and the loop would never wait again.
            [[maybe_unused]] const auto read = ::read(fd, &count, sizeof count);
            return 0;
        },
        nullptr);
    // Starts last, when the globals and the wake-up are in place. From here on the display belongs
    // to this thread until the destructor has joined it.
    server.thread = std::jthread([&server](std::stop_token stop) {
        while (!stop.stop_requested()) {
            // Waits at most 5 ms, so a stop request is noticed even without a wake-up.
            wl_event_loop_dispatch(server.loop, 5);
            // Held while the commands run, so a command must not call post or the locking
            // accessors: the mutex cannot be locked twice by one thread.
            const std::lock_guard lock(server.mutex);
            for (const auto& command : server.queue) {
                command();
            }
            server.queue.clear();
            // Sending an event only puts it in a buffer; this writes the buffers out to the
            // clients.
            wl_display_flush_clients(server.display);
        }
    });
}

FakeCompositor::~FakeCompositor()
{
    m_server->thread.request_stop();
    // An empty command, posted only to end the current wait. The thread must be joined before the
    // display is taken down, since it uses it until then.
    m_server->post([] {});
    m_server->thread.join();
    wl_event_source_remove(m_server->wakeSource);
    // Destroys the clients' resources, whose callbacks still look up the server; the global
    // pointer is therefore cleared only at the end.
    wl_display_destroy_clients(m_server->display);
    wl_display_destroy(m_server->display);
    close(m_server->wake);
    running = nullptr;
}

const std::string& FakeCompositor::socket() const
{
    return m_server->socket;
}

// Gives a copy of the last committed state, or nothing while no layer surface exists. A layer that
// was created but not yet committed shows default values.
std::optional<FakeCompositor::Layer> FakeCompositor::layer() const
{
    const std::lock_guard lock(m_server->mutex);
    if (m_server->live == nullptr) {
        return std::nullopt;
    }
    return m_server->live->current;
}

int FakeCompositor::layersMade() const
{
    const std::lock_guard lock(m_server->mutex);
    return m_server->layersMade;
}

void FakeCompositor::pointerEnter(QPointF local)
{
    Server& server = *m_server;
    server.post([&server, local] {
        // Without a pointer or a living surface the event is dropped, not kept for later, so a
        // test must first wait until the client has both.
        if (server.pointer == nullptr || server.live == nullptr ||
            server.live->surface == nullptr) {
            return;
        }
        server.pointerLocal = local;
        // Enter and button events carry a fresh serial, which clients hand back in requests that
        // answer them; motion has none.
        wl_pointer_send_enter(server.pointer, ++server.serial, server.live->surface->resource,
                              wl_fixed_from_double(local.x()), wl_fixed_from_double(local.y()));
        wl_pointer_send_frame(server.pointer);
    });
}

void FakeCompositor::pointerMotion(QPointF local)
{
    Server& server = *m_server;
    server.post([&server, local] {
        if (server.pointer == nullptr) {
            return;
        }
        server.pointerLocal = local;
        wl_pointer_send_motion(server.pointer, 0, wl_fixed_from_double(local.x()),
                               wl_fixed_from_double(local.y()));
        wl_pointer_send_frame(server.pointer);
    });
}

// Moves the pointer by a distance and reports it both ways, as relative motion and as a new local
// place. After an enter at (150, 17), a travel of (-200, 10) gives the local place (-50, 27). It
// needs the client to have asked for a relative pointer as well.
void FakeCompositor::pointerTravel(QPointF distance)
{
    Server& server = *m_server;
    server.post([&server, distance] {
        if (server.pointer == nullptr || server.relativePointer == nullptr) {
            return;
        }
        // Measured from the surface's place at the press, whatever it has moved to since.
        server.pointerLocal += distance;
        const wl_fixed_t dx = wl_fixed_from_double(distance.x());
        const wl_fixed_t dy = wl_fixed_from_double(distance.y());
        // The distance is sent twice, as accelerated and as unaccelerated motion, because this
        // pointer has no acceleration.
        zwp_relative_pointer_v1_send_relative_motion(server.relativePointer, 0, 0, dx, dy, dx, dy);
        wl_pointer_send_motion(server.pointer, 0, wl_fixed_from_double(server.pointerLocal.x()),
                               wl_fixed_from_double(server.pointerLocal.y()));
        wl_pointer_send_frame(server.pointer);
    });
}

// Sends the button code unchanged and no place: the client takes the one from the last enter or
// motion.
void FakeCompositor::pointerButton(std::uint32_t button, bool pressed)
{
    Server& server = *m_server;
    server.post([&server, button, pressed] {
        if (server.pointer == nullptr) {
            return;
        }
        wl_pointer_send_button(server.pointer, ++server.serial, 0, button,
                               pressed ? WL_POINTER_BUTTON_STATE_PRESSED
                                       : WL_POINTER_BUTTON_STATE_RELEASED);
        wl_pointer_send_frame(server.pointer);
    });
}
