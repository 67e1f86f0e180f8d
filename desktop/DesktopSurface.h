// SPDX-License-Identifier: MIT
#pragma once

#include "DesktopDrag.h"

#include <optional>

#include <QObject>
#include <QPainterPath>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

// A window that lives on the desktop rather than among the ordinary windows: below every ordinary
// window, on every workspace, out of the task list, the pager and the window switcher, and never
// focused. The desktop card and each placed widget are one. It shows one content widget at a fixed
// size, cut to an outline, and hands on what the pointer does inside its input area: a click, a
// request for the context menu, and a drag, which moves the surface with the pointer.
//
// Places are in Qt's global logical coordinates, the unit of QScreen::geometry(): the surface's
// top-left corner, y downwards.
//
// Backends. A window system plugs in by deriving from this class:
// - it puts content() on screen at place(), cut to options().outline, taking the pointer only
// inside
//   options().inputArea, and redraws it after contentChanged();
// - it reports the pointer through pointerPressed(), pointerMoved() and pointerReleased() with
//   the pointer's global place, and shows the cursor that applyCursor() names; the gesture (click,
//   context menu, drag and its threshold) is worked out here, once for every backend;
// - makeDesktopSurface() (DesktopSurfaces.h) builds it when the session is one it serves.
// X11DesktopSurface is the backend for X11 and XWayland.
class DesktopSurface : public QObject {
    Q_OBJECT

public:
    struct Options {
        // Names the surface to the window system (the X11 window's role, a layer surface's
        // namespace).
        QString role;
        // What the window system may show of it (the X11 window's title); the role when empty.
        QString title;
        QSize size;
        // The surface's shape in its own coordinates; what the content draws outside it is not
        // shown. Empty: the whole rectangle.
        QPainterPath outline;
        // Where the surface takes the pointer, in its own coordinates; everywhere when none.
        // Elsewhere the pointer's clicks go to whatever lies below.
        std::optional<QRect> inputArea;
        // How far the pointer travels with the button held before a press becomes a drag; 0: at
        // the first move.
        int dragThreshold = 0;
        // The cursor over the input area, and while dragging.
        Qt::CursorShape cursor = Qt::ArrowCursor;
        Qt::CursorShape dragCursor = Qt::ArrowCursor;
        QString toolTip;
        QString accessibleName;
    };

    ~DesktopSurface() override;

    DesktopSurface(const DesktopSurface&) = delete;
    DesktopSurface& operator=(const DesktopSurface&) = delete;

    const Options& options() const { return m_options; }

    // What the surface shows; owned by the surface, options().size large.
    QWidget& content() const { return *m_content; }

    virtual QPoint place() const = 0;
    virtual void setPlace(QPoint place) = 0;

    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool isShown() const = 0;

    // The content has changed: a backend that draws it into buffers of its own draws it again.
    virtual void contentChanged() = 0;

    bool dragging() const { return m_drag.dragging(); }

    // Backends report the pointer inside the input area here, and while a button pressed there
    // is held, also beyond it.
    void pointerPressed(Qt::MouseButton button, QPoint global);
    void pointerMoved(QPoint global);
    void pointerReleased(Qt::MouseButton button, QPoint global);

Q_SIGNALS:
    // A left press and release without a drag.
    void clicked(QPoint global);
    // The right button went down: the owner opens its menu at the pointer.
    void contextMenuRequested(QPoint global);
    // A drag was let go, with the pointer there; place() is where the drag left the surface. The
    // owner settles the surface (setPlace) and stores its place.
    void dragFinished(QPoint global);

protected:
    // Takes the content, which must not have a parent.
    DesktopSurface(Options options, QWidget* content);

    virtual void applyCursor(Qt::CursorShape shape) = 0;

private:
    Options m_options;
    QPointer<QWidget> m_content;
    DesktopDrag m_drag;
};
