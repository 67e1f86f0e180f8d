// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

// A Wayland compositor in the test process, on a thread of its own, with the little that layer
// surfaces use: one output, one seat with a pointer, shared-memory buffers, the layer shell and
// relative pointer motion. It keeps what the client committed to its layer surface, so tests see
// what a compositor would show, and sends pointer events as a compositor holding the pointer for
// a pressed button does: surface coordinates measured from where the surface was at the press.
class FakeCompositor {
public:
    // What the client last committed to its layer surface.
    struct Layer {
        std::string role;
        std::uint32_t layer = 0;
        std::uint32_t anchor = 0;
        std::uint32_t keyboard = 0;
        std::int32_t exclusiveZone = 0;
        QSize size;
        // The left and top margins.
        QPoint margins;
        // Where it takes the pointer; everywhere when nothing.
        std::optional<QRect> inputArea;
        std::int32_t bufferScale = 1;
        // The last committed buffer's pixels; null before the first.
        QImage picture;
    };

    // Listens on a socket in a private runtime folder, which it makes XDG_RUNTIME_DIR. Without
    // the layer shell it is a compositor like GNOME's.
    FakeCompositor(QSize outputPixels, int outputScale, bool layerShell = true);
    ~FakeCompositor();

    FakeCompositor(const FakeCompositor&) = delete;
    FakeCompositor& operator=(const FakeCompositor&) = delete;

    // The display name for clients.
    const std::string& socket() const;

    // The live layer surface; nothing when there is none.
    std::optional<Layer> layer() const;

    // How many layer surfaces the client has made so far.
    int layersMade() const;

    // The pointer, on the live layer surface, at surface coordinates.
    void pointerEnter(QPointF local);
    void pointerMotion(QPointF local);
    void pointerTravel(QPointF distance);
    void pointerButton(std::uint32_t button, bool pressed);

    // The compositor's side, on its own thread; one at a time in a process.
    struct Server;

private:
    std::unique_ptr<Server> m_server;
};
