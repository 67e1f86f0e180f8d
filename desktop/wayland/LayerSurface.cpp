// SPDX-License-Identifier: MIT
#include "LayerSurface.h"

#include "wlr-layer-shell-unstable-v1-client-protocol.h"

#include <algorithm>
#include <cstring>
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <QMetaObject>
#include <QtGlobal>

namespace {

// Maps the kernel's button codes to Qt's. Other buttons, such as the side ones, give nothing, and
// pointerButton() then drops the event before it touches the count of held buttons.
std::optional<Qt::MouseButton> qtButton(std::uint32_t button)
{
    switch (button) {
    case BTN_LEFT:
        return Qt::LeftButton;
    case BTN_RIGHT:
        return Qt::RightButton;
    case BTN_MIDDLE:
        return Qt::MiddleButton;
    default:
        return std::nullopt;
    }
}

// A buffer of the image's pixels in shared memory, which the compositor reads on its own. Our
// mapping and descriptor go at once; the buffer holds the memory until it is destroyed.
wl_buffer* shmBufferOf(wl_shm* shm, const QImage& source)
{
    // ARGB8888 is Qt's premultiplied ARGB32 word for word.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Rows are packed at four bytes a pixel: an image of 200 by 100 has a stride of 800 and takes
    // 80000 bytes.
    const int stride = image.width() * 4;
    const auto bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(image.height());
    const int fd = memfd_create("pomi-layer-surface", MFD_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    // A new memfd has length zero, and writing to a mapping past the file's end would kill the
    // process with SIGBUS, so it gets its size first.
    if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
        close(fd);
        return nullptr;
    }
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    for (int row = 0; row < image.height(); ++row) {
        std::memcpy(static_cast<unsigned char*>(memory) + static_cast<std::size_t>(row * stride),
                    image.constScanLine(row), static_cast<std::size_t>(stride));
    }
    munmap(memory, bytes);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes));
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, image.width(), image.height(), stride,
                                                  WL_SHM_FORMAT_ARGB8888);
    // The buffer keeps the pool's memory alive, and libwayland duplicated the descriptor when the
    // request was queued, so both can go before anything is flushed.
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

// The point that decides which output a surface belongs to. Halves are cut to whole units: place
// (100, 50) with size 301 by 200 gives (250, 150).
QPoint centreOf(QPoint place, QSize size)
{
    return place + QPoint(size.width() / 2, size.height() / 2);
}

} // namespace

// Makes no Wayland objects yet; these come with show(). Until then the setters only record what
// create() and present() will use.
LayerSurface::LayerSurface(WaylandDisplay& display, std::string role, QSize size)
    : m_display(display)
    , m_role(std::move(role))
    , m_size(size)
{
    connect(&m_display, &WaylandDisplay::outputsChanged, this, &LayerSurface::followOutputs);
}

LayerSurface::~LayerSurface()
{
    destroy();
}

// The place is kept even without a surface, since create() picks the output and the margins from
// it.
void LayerSurface::setPlace(QPoint place)
{
    m_place = place;
    if (m_surface == nullptr) {
        return;
    }
    // A surface belongs to one output for good. It changes outputs only between drags: while a
    // button is held, a new surface would lose the pointer.
    const WaylandDisplay::Output* target = m_display.outputAt(centreOf(place, m_size));
    // The image outlives destroy(), so the new surface presents it again at its first configure.
    // Where no output lies under the centre, the surface stays on its present one and only the
    // margins change.
    if (m_buttonsHeld == 0 && target != nullptr && target->globalName != m_outputName) {
        destroy();
        create();
        return;
    }
    commitMargins();
}

void LayerSurface::setInputArea(std::optional<QRect> area)
{
    m_inputArea = area;
    if (m_surface == nullptr) {
        return;
    }
    applyInputArea();
    // The input region is pending state that takes effect with a commit. Before the first
    // configure it is left to a later commit, such as the one in present().
    if (m_configured) {
        wl_surface_commit(m_surface);
    }
    m_display.flush();
}

// Without a surface this answers for the output that create() would choose, so a picture can be
// drawn beforehand; with no output at all it is 1.
int LayerSurface::scale() const
{
    const WaylandDisplay::Output* output = m_surface != nullptr
                                               ? m_display.output(m_outputName)
                                               : m_display.outputAt(centreOf(m_place, m_size));
    return output != nullptr ? output->scale : 1;
}

void LayerSurface::setImage(const QImage& image)
{
    m_image = image;
    present();
}

// The wish to be shown is recorded even if create() finds no output; followOutputs() then tries
// again when the outputs change.
void LayerSurface::show()
{
    m_wanted = true;
    if (m_surface == nullptr) {
        create();
    }
}

void LayerSurface::hide()
{
    // Cleared so that a later change of outputs does not bring the surface back.
    m_wanted = false;
    destroy();
}

void LayerSurface::setCursor(Qt::CursorShape shape)
{
    m_cursor = shape;
    m_display.setCursor(*this);
}

// The size offered by configure is ignored, as create() asks for a fixed one. Being closed leaves
// m_wanted set, which is what lets followOutputs() create the surface again.
const zwlr_layer_surface_v1_listener LayerSurface::layerListener{
    .configure = [](void* data, zwlr_layer_surface_v1*, std::uint32_t serial, std::uint32_t,
                    std::uint32_t) { static_cast<LayerSurface*>(data)->configure(serial); },
    .closed =
        [](void* data, zwlr_layer_surface_v1*) {
            // Its output went away, most likely; it comes back when the outputs change.
            static_cast<LayerSurface*>(data)->destroy();
        },
};

// Expects that no surface exists: callers check for that or call destroy() first. Without an
// output it returns and leaves m_surface null.
void LayerSurface::create()
{
    const WaylandDisplay::Output* output = m_display.outputAt(centreOf(m_place, m_size));
    if (output == nullptr) {
        return;
    }
    m_outputName = output->globalName;
    // Margins are the place relative to the output: place (2000, 40) on an output at (1920, 0)
    // gives (80, 40). They count as applied at once, because they go with the very first commit.
    m_appliedMargins = m_place - output->area.topLeft();
    m_configured = false;
    m_surface = wl_compositor_create_surface(m_display.compositor());
    wl_surface_set_user_data(m_surface, this);
    m_layer =
        zwlr_layer_shell_v1_get_layer_surface(m_display.layerShell(), m_surface, output->output,
                                              ZWLR_LAYER_SHELL_V1_LAYER_BOTTOM, m_role.c_str());
    zwlr_layer_surface_v1_add_listener(m_layer, &layerListener, this);
    zwlr_layer_surface_v1_set_size(m_layer, static_cast<std::uint32_t>(m_size.width()),
                                   static_cast<std::uint32_t>(m_size.height()));
    zwlr_layer_surface_v1_set_anchor(m_layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP |
                                                  ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
    // Measured from the output's own edges, whatever panels keep room for themselves.
    zwlr_layer_surface_v1_set_exclusive_zone(m_layer, -1);
    // The order is top, right, bottom, left; only the two anchored edges matter.
    zwlr_layer_surface_v1_set_margin(m_layer, m_appliedMargins.y(), 0, 0, m_appliedMargins.x());
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        m_layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    applyInputArea();
    // The first commit carries no buffer; the compositor's configure answers it.
    wl_surface_commit(m_surface);
    m_display.flush();
}

// Works on a partly made surface or none, so callers need not check. Place, image, input area and
// m_wanted stay for the next create().
void LayerSurface::destroy()
{
    m_display.forget(*this);
    m_buttonsHeld = 0;
    // The callbacks carry a pointer to this object, so none may remain to fire after it is gone or
    // report margins of the former surface.
    for (const PendingMargins& pending : m_pendingMargins) {
        wl_callback_destroy(pending.callback);
    }
    m_pendingMargins.clear();
    // The layer role object must go before the wl_surface it was given to.
    if (m_layer != nullptr) {
        zwlr_layer_surface_v1_destroy(m_layer);
        m_layer = nullptr;
    }
    if (m_surface != nullptr) {
        wl_surface_destroy(m_surface);
        m_surface = nullptr;
    }
    // What is left here are the buffers the compositor has not released; released ones have
    // already been taken out by bufferListener.
    for (wl_buffer* buffer : m_buffers) {
        wl_buffer_destroy(buffer);
    }
    m_buffers.clear();
    m_configured = false;
    m_display.flush();
}

// The acknowledgement takes effect with the next commit, so it comes first. On the first configure
// present() makes that commit together with the picture; later ones need only a bare commit, as
// the picture stays attached.
void LayerSurface::configure(std::uint32_t serial)
{
    zwlr_layer_surface_v1_ack_configure(m_layer, serial);
    const bool first = !m_configured;
    m_configured = true;
    if (first) {
        present();
    } else {
        wl_surface_commit(m_surface);
        m_display.flush();
    }
}

// Only sets pending state; the caller commits. A null region means the whole surface, and the
// compositor copies a given region, so it can be destroyed at once.
void LayerSurface::applyInputArea()
{
    if (!m_inputArea) {
        wl_surface_set_input_region(m_surface, nullptr);
        return;
    }
    wl_region* region = wl_compositor_create_region(m_display.compositor());
    wl_region_add(region, m_inputArea->x(), m_inputArea->y(), m_inputArea->width(),
                  m_inputArea->height());
    wl_surface_set_input_region(m_surface, region);
    wl_region_destroy(region);
}

const wl_callback_listener LayerSurface::syncListener{
    .done = [](void* data, wl_callback* callback,
               std::uint32_t) { static_cast<LayerSurface*>(data)->marginsApplied(callback); },
};

void LayerSurface::commitMargins()
{
    const WaylandDisplay::Output* output = m_display.output(m_outputName);
    if (output == nullptr) {
        return;
    }
    const QPoint margins = m_place - output->area.topLeft();
    zwlr_layer_surface_v1_set_margin(m_layer, margins.y(), 0, 0, margins.x());
    if (!m_configured) {
        // Goes with the commit that acknowledges the first configure.
        m_appliedMargins = margins;
        return;
    }
    wl_surface_commit(m_surface);
    // Requests are handled in order, so the answer to this sync comes after the commit above was
    // processed. Several may be under way during a quick drag, each with its own margins.
    wl_callback* callback = wl_display_sync(m_display.m_display);
    wl_callback_add_listener(callback, &syncListener, this);
    m_pendingMargins.push_back({callback, margins});
    m_display.flush();
}

void LayerSurface::marginsApplied(wl_callback* callback)
{
    const auto done =
        std::find_if(m_pendingMargins.begin(), m_pendingMargins.end(),
                     [callback](const auto& pending) { return pending.callback == callback; });
    if (done != m_pendingMargins.end()) {
        m_appliedMargins = done->margins;
        m_pendingMargins.erase(done);
    }
    wl_callback_destroy(callback);
}

// Each buffer serves one picture. It leaves the list before it is destroyed, so that destroy()
// cannot destroy it a second time.
const wl_buffer_listener LayerSurface::bufferListener{
    .release =
        [](void* data, wl_buffer* buffer) {
            auto& buffers = static_cast<LayerSurface*>(data)->m_buffers;
            buffers.erase(std::remove(buffers.begin(), buffers.end(), buffer), buffers.end());
            wl_buffer_destroy(buffer);
        },
};

// Needs both a configured surface and an image, which may come in either order; hence setImage()
// and configure() both call it. If no buffer can be made, nothing is committed and the previous
// picture stays.
void LayerSurface::present()
{
    if (!m_configured || m_image.isNull()) {
        return;
    }
    wl_buffer* buffer = shmBufferOf(m_display.shm(), m_image);
    if (buffer == nullptr) {
        return;
    }
    wl_buffer_add_listener(buffer, &bufferListener, this);
    m_buffers.push_back(buffer);
    wl_surface_set_buffer_scale(m_surface, bufferScale());
    wl_surface_attach(m_surface, buffer, 0, 0);
    wl_surface_damage_buffer(m_surface, 0, 0, m_image.width(), m_image.height());
    wl_surface_commit(m_surface);
    m_display.flush();
}

// Creates the surface anew if it was closed or its output is gone. Otherwise the output may have
// moved in the layout, so the margins are worked out again from the unchanged place.
void LayerSurface::followOutputs()
{
    if (!m_wanted) {
        return;
    }
    const WaylandDisplay::Output* output = m_display.output(m_outputName);
    if (m_surface == nullptr || output == nullptr) {
        destroy();
        create();
        return;
    }
    commitMargins();
    if (bufferScale() != output->scale) {
        Q_EMIT scaleChanged();
    }
}

// An image 600 pixels wide for a size of 300 gives 2. The limits keep the result at 1 for a null
// image and avoid dividing by zero.
int LayerSurface::bufferScale() const
{
    return std::max(1, m_image.width() / std::max(1, m_size.width()));
}

// With the output at (1920, 0), applied margins (80, 40) and a local point (10, 5), the result is
// (2010, 45). Using m_place instead would make the pointer jump while newer margins are still on
// their way.
QPoint LayerSurface::globalOf(QPointF local) const
{
    const WaylandDisplay::Output* output = m_display.output(m_outputName);
    const QPoint origin = output != nullptr ? output->area.topLeft() : QPoint();
    return origin + m_appliedMargins + local.toPoint();
}

// Queued with this object as context, so the event is dropped if the surface is deleted before it
// is delivered.
void LayerSurface::emitMoved(QPoint global)
{
    QMetaObject::invokeMethod(
        this, [this, global] { Q_EMIT moved(global); }, Qt::QueuedConnection);
}

void LayerSurface::pointerMoved(QPointF local)
{
    // During a drag the surface moves under the pointer, so where the display reports travel,
    // pointerTravelled() takes over from local positions.
    if (m_buttonsHeld > 0 && m_display.reportsPointerTravel()) {
        return;
    }
    emitMoved(globalOf(local));
}

void LayerSurface::pointerLeft()
{
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT left(); }, Qt::QueuedConnection);
}

void LayerSurface::pointerTravelled(QPointF distance)
{
    if (m_buttonsHeld == 0) {
        return;
    }
    // Summed with fractions and rounded only when sent: two steps of 0.4 make 0.8, which moves by
    // one, whereas rounding each would lose both.
    m_heldPointer += distance;
    emitMoved(m_heldPointer.toPoint());
}

void LayerSurface::pointerButton(std::uint32_t button, bool pressed, QPointF local)
{
    const std::optional<Qt::MouseButton> qt = qtButton(button);
    if (!qt) {
        return;
    }
    const Qt::MouseButton which = *qt;
    if (pressed) {
        const QPoint global = m_buttonsHeld > 0 && m_display.reportsPointerTravel()
                                  ? m_heldPointer.toPoint()
                                  : globalOf(local);
        // Only the first button fixes the starting point; a further press must not reset the
        // travel gathered so far.
        if (m_buttonsHeld++ == 0) {
            m_heldPointer = global;
        }
        QMetaObject::invokeMethod(
            this, [this, which, global] { Q_EMIT this->pressed(which, global); },
            Qt::QueuedConnection);
        return;
    }
    // Taken before the count falls, so that the last release still uses the travelled place.
    const QPoint global = m_buttonsHeld > 0 && m_display.reportsPointerTravel()
                              ? m_heldPointer.toPoint()
                              : globalOf(local);
    // Kept from going below zero, as destroy() may have reset the count between a press and its
    // release.
    m_buttonsHeld = std::max(0, m_buttonsHeld - 1);
    QMetaObject::invokeMethod(
        this,
        [this, which, global] {
            Q_EMIT released(which, global);
            // A drag may have ended over another output.
            if (m_buttonsHeld == 0 && m_surface != nullptr) {
                // The place is the same; the call is for its choice of output, which is put off
                // while a button is held.
                setPlace(m_place);
            }
        },
        Qt::QueuedConnection);
}
