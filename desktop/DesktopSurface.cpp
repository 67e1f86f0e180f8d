// SPDX-License-Identifier: MIT
#include "DesktopSurface.h"

#include <QWidget>

DesktopSurface::DesktopSurface(Options options, QWidget* content)
    : m_options(std::move(options))
    , m_content(content)
    , m_drag(m_options.dragThreshold)
{
    // The outline and input area are given in this size's coordinates, so the content is pinned to
    // it.
    m_content->setFixedSize(m_options.size);
}

DesktopSurface::~DesktopSurface()
{
    // A backend that made the content its window's child has deleted it with the window.
    delete m_content.data();
}

void DesktopSurface::pointerPressed(Qt::MouseButton button, QPoint global)
{
    // A right press during a held left button passes both tests and is ignored, so no menu opens
    // in the middle of a drag.
    if (button == Qt::RightButton && !m_drag.pressed()) {
        Q_EMIT contextMenuRequested(global);
        return;
    }
    if (button == Qt::LeftButton) {
        m_drag.press(global, place());
    }
}

void DesktopSurface::pointerMoved(QPoint global)
{
    const DesktopDrag::Step step = m_drag.move(global);
    if (step.started) {
        applyCursor(m_options.dragCursor);
    }
    // A move that yields no place, as the step allows, leaves the surface where it is.
    if (step.place) {
        setPlace(*step.place);
    }
}

void DesktopSurface::pointerReleased(Qt::MouseButton button, QPoint global)
{
    if (button != Qt::LeftButton || !m_drag.pressed()) {
        return;
    }
    // The cursor goes back before the owner hears of the drag's end.
    if (m_drag.release()) {
        applyCursor(m_options.cursor);
        Q_EMIT dragFinished(global);
    } else {
        Q_EMIT clicked(global);
    }
}
