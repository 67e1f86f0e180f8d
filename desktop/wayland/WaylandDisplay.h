// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

struct wl_compositor;
struct wl_cursor_theme;
struct wl_display;
struct wl_output;
struct wl_pointer;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct wl_surface;
struct zwlr_layer_shell_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct zwp_relative_pointer_manager_v1;
struct zwp_relative_pointer_v1;

class LayerSurface;
class QSocketNotifier;

// The program's own connection to the Wayland compositor, beside Qt's, for the surfaces that
// live in the compositor's desktop layers. Its events are read on the GUI thread as the socket
// turns readable; the pointer's events go to the layer surface under it.
class WaylandDisplay : public QObject {
    Q_OBJECT

public:
    // One of the compositor's outputs, in its layout's logical coordinates.
    struct Output {
        WaylandDisplay* display = nullptr;
        wl_output* output = nullptr;
        zxdg_output_v1* xdgOutput = nullptr;
        std::uint32_t globalName = 0;
        QRect area;
        int scale = 1;
        // Without xdg-output, the area comes from the output's own position and mode.
        bool logicalArea = false;
        QSize modePixels;
    };

    // Whether the compositor of the named display (the session's when null) offers layer
    // surfaces. Connects and disconnects at once; needs no Qt application.
    static bool offersLayerShell(const char* displayName = nullptr);

    // The session's compositor, when it can be reached and offers layer surfaces; nothing
    // otherwise. Needs the Qt application to exist.
    static std::unique_ptr<WaylandDisplay> open(const char* displayName = nullptr);

    ~WaylandDisplay() override;

    WaylandDisplay(const WaylandDisplay&) = delete;
    WaylandDisplay& operator=(const WaylandDisplay&) = delete;

    wl_compositor* compositor() const { return m_compositor; }

    wl_shm* shm() const { return m_shm; }

    zwlr_layer_shell_v1* layerShell() const { return m_layerShell; }

    // The output whose area holds the point; else the first; null without any.
    const Output* outputAt(QPoint point) const;

    const Output* output(std::uint32_t globalName) const;

    // The surface's cursor has changed: shown at once when the pointer is on it.
    void setCursor(const LayerSurface& surface);

    // Whether the pointer's travel comes as well as its place: while a button is held the
    // compositors disagree about where surface coordinates are measured from once the surface
    // has moved, and the travel needs no surface at all.
    bool reportsPointerTravel() const { return m_relativePointer != nullptr; }

    // Sends what was asked; call after each batch of requests.
    void flush();

Q_SIGNALS:
    // An output came, went or changed its place, size or scale.
    void outputsChanged();

private:
    friend class LayerSurface;

    explicit WaylandDisplay(wl_display* display);

    // The surface's wl_surface is going; no more pointer events reach it.
    void forget(const LayerSurface& surface);

    bool bindGlobals();
    void addGlobal(std::uint32_t name, const char* interface, std::uint32_t version);
    void removeGlobal(std::uint32_t name);
    void watchOutput(Output& output);
    static void release(Output& output);
    void setSeatCapabilities(std::uint32_t capabilities);
    void watchPointerMotion();
    void releasePointer();
    void showCursor();
    void readEvents();
    void checkConnection();

    static const struct wl_registry_listener registryListener;
    static const struct wl_seat_listener seatListener;
    static const struct wl_pointer_listener pointerListener;
    static const struct wl_output_listener outputListener;
    static const struct zxdg_output_v1_listener xdgOutputListener;
    static const struct zwp_relative_pointer_v1_listener relativePointerListener;

    wl_display* m_display;
    wl_registry* m_registry = nullptr;
    wl_compositor* m_compositor = nullptr;
    wl_shm* m_shm = nullptr;
    wl_seat* m_seat = nullptr;
    wl_pointer* m_pointer = nullptr;
    zwp_relative_pointer_manager_v1* m_relativePointerManager = nullptr;
    zwp_relative_pointer_v1* m_relativePointer = nullptr;
    zwlr_layer_shell_v1* m_layerShell = nullptr;
    zxdg_output_manager_v1* m_xdgOutputManager = nullptr;
    std::vector<std::unique_ptr<Output>> m_outputs;
    QSocketNotifier* m_readable = nullptr;
    QSocketNotifier* m_writable = nullptr;

    // The pointer's surface and where in it the pointer is, in surface coordinates.
    LayerSurface* m_pointerFocus = nullptr;
    std::uint32_t m_enterSerial = 0;
    QPointF m_pointerPosition;

    wl_cursor_theme* m_cursorTheme = nullptr;
    int m_cursorScale = 0;
    wl_surface* m_cursorSurface = nullptr;
};
