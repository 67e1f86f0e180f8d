// SPDX-License-Identifier: MIT
#pragma once

#include "DesktopSurface.h"
#include "LayerSurface.h"

#include <QTimer>

// A desktop surface on the bottom layer of a Wayland compositor with the layer shell. The
// content is a top-level widget that never goes on screen: it lays itself out and paints as if it
// were, and each change is drawn into the layer surface's buffers at the output's scale, cut
// smoothly to the outline. Pointer places come from the compositor, in its logical layout: the
// layout XWayland reports to Qt's screens, which Qt divides by its own scale factor
// (QT_SCALE_FACTOR) into the places of the surface's interface.
class LayerDesktopSurface final : public DesktopSurface {
    Q_OBJECT

public:
    LayerDesktopSurface(WaylandDisplay& display, Options options, QWidget* content);
    ~LayerDesktopSurface() override;

    QPoint place() const override { return fromLayout(m_surface.place()); }

    void setPlace(QPoint place) override { m_surface.setPlace(toLayout(place)); }

    void show() override;
    void hide() override;

    bool isShown() const override { return m_surface.isShown(); }

    void contentChanged() override;

protected:
    void applyCursor(Qt::CursorShape shape) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPoint toLayout(QPoint point) const;
    QPoint fromLayout(QPoint point) const;
    void draw();
    void followForToolTip();

    // The compositor's logical units per unit of Qt's.
    qreal m_qtScale;
    LayerSurface m_surface;
    bool m_drawScheduled = false;
    QTimer m_toolTipTimer;
    QPoint m_toolTipPlace;
};
