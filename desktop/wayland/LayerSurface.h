// SPDX-License-Identifier: MIT
#pragma once

#include "WaylandDisplay.h"

#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

struct wl_buffer;
struct wl_callback;
struct wl_surface;
struct zwlr_layer_surface_v1;

// A surface on the compositor's bottom layer, above the desktop's background and below every
// ordinary window, on every workspace, never given the keyboard. It is held to the top-left
// corner of the output under its place by margins, so moving it changes only the margins. Its
// picture comes from a QImage drawn at the output's scale.
class LayerSurface : public QObject {
    Q_OBJECT

public:
    // `role` names the surface to the compositor (its namespace); `size` is in logical points.
    LayerSurface(WaylandDisplay& display, std::string role, QSize size);
    ~LayerSurface() override;

    LayerSurface(const LayerSurface&) = delete;
    LayerSurface& operator=(const LayerSurface&) = delete;

    // The top-left corner in the compositor's logical layout.
    QPoint place() const { return m_place; }

    void setPlace(QPoint place);

    QSize size() const { return m_size; }

    // Where the surface takes the pointer, in its own coordinates; everywhere when nothing.
    // Elsewhere clicks go to what lies below it.
    void setInputArea(std::optional<QRect> area);

    // Device pixels per point of the buffers this surface wants: its output's scale.
    int scale() const;

    // The picture to show: size() at scale() pixels per unit.
    void setImage(const QImage& image);

    void show();
    void hide();

    bool isShown() const { return m_wanted; }

    // The cursor over this surface.
    Qt::CursorShape cursor() const { return m_cursor; }

    void setCursor(Qt::CursorShape shape);

Q_SIGNALS:
    // Pointer events, with the pointer's place in the compositor's logical layout. While a
    // button is held the surface keeps the pointer, also past its edges. Delivered from the event
    // loop, never from inside the connection's dispatch, so a receiver may open a menu or delete
    // the surface.
    void pressed(Qt::MouseButton button, QPoint global);
    void moved(QPoint global);
    void released(Qt::MouseButton button, QPoint global);
    // The pointer has gone elsewhere.
    void left();
    // A new scale() wants a new picture.
    void scaleChanged();

private:
    friend class WaylandDisplay;

    // The display hands on the pointer's events in surface coordinates.
    void pointerMoved(QPointF local);
    void pointerButton(std::uint32_t button, bool pressed, QPointF local);
    void pointerTravelled(QPointF distance);
    void pointerLeft();
    void emitMoved(QPoint global);

    void create();
    void destroy();
    void configure(std::uint32_t serial);
    void applyInputArea();
    void commitMargins();
    void present();
    void marginsApplied(wl_callback* callback);
    void followOutputs();
    // Pixels per unit of the picture.
    int bufferScale() const;
    QPoint globalOf(QPointF local) const;

    static const struct zwlr_layer_surface_v1_listener layerListener;
    static const struct wl_callback_listener syncListener;
    static const struct wl_buffer_listener bufferListener;

    WaylandDisplay& m_display;
    std::string m_role;
    QSize m_size;
    QPoint m_place;
    std::optional<QRect> m_inputArea;
    QImage m_image;
    Qt::CursorShape m_cursor = Qt::ArrowCursor;
    bool m_wanted = false;

    // While shown: the surface and the global name of its output.
    wl_surface* m_surface = nullptr;
    zwlr_layer_surface_v1* m_layer = nullptr;
    std::uint32_t m_outputName = 0;
    bool m_configured = false;
    int m_buttonsHeld = 0;
    // While a button is held: the pointer's place, from the place of the press and the travel
    // since.
    QPointF m_heldPointer;

    // The compositor answers pointer events relative to the margins it has taken, which lag
    // behind those sent during a drag: each commit of new margins is followed by a sync whose
    // answer says they are in effect.
    struct PendingMargins {
        wl_callback* callback;
        QPoint margins;
    };

    std::vector<PendingMargins> m_pendingMargins;
    QPoint m_appliedMargins;

    std::vector<wl_buffer*> m_buffers;
};
