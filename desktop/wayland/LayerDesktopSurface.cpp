// SPDX-License-Identifier: MIT
#include "LayerDesktopSurface.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

namespace {

// As long as the pointer rests before a tool tip shows, as Qt's own windows wait.
constexpr int toolTipDelay = 700;

// Qt divides the screens' pixels by its own scale factor; XWayland's pixels are the compositor's
// logical units.
qreal qtScale()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->devicePixelRatio() : 1.0;
}

QRect scaled(QRect area, qreal scale)
{
    return QRectF(QPointF(area.topLeft()) * scale, QSizeF(area.size()) * scale).toRect();
}

} // namespace

LayerDesktopSurface::LayerDesktopSurface(WaylandDisplay& display, Options options, QWidget* content)
    : DesktopSurface(std::move(options), content)
    , m_qtScale(qtScale())
    , m_surface(display, this->options().role.toStdString(),
                (QSizeF(this->options().size) * m_qtScale).toSize())
{
    content->setAttribute(Qt::WA_DontShowOnScreen);
    content->setAttribute(Qt::WA_QuitOnClose, false);
    // Whatever repaints the content, the surface follows.
    content->installEventFilter(this);
    if (const std::optional<QRect>& area = this->options().inputArea) {
        m_surface.setInputArea(scaled(*area, m_qtScale));
    }
    m_surface.setCursor(this->options().cursor);
    connect(&m_surface, &LayerSurface::pressed, this,
            [this](Qt::MouseButton button, QPoint at) { pointerPressed(button, fromLayout(at)); });
    connect(&m_surface, &LayerSurface::moved, this,
            [this](QPoint at) { pointerMoved(fromLayout(at)); });
    connect(&m_surface, &LayerSurface::released, this,
            [this](Qt::MouseButton button, QPoint at) { pointerReleased(button, fromLayout(at)); });
    connect(&m_surface, &LayerSurface::scaleChanged, this, &LayerDesktopSurface::contentChanged);
    followForToolTip();
}

LayerDesktopSurface::~LayerDesktopSurface()
{
    // The content outlives this part of the surface, to the end of the base's destructor.
    content().removeEventFilter(this);
}

// The surface is no window of Qt's, so the tool tip is shown by hand, as a window at the pointer.
void LayerDesktopSurface::followForToolTip()
{
    if (options().toolTip.isEmpty()) {
        return;
    }
    m_toolTipTimer.setSingleShot(true);
    m_toolTipTimer.setInterval(toolTipDelay);
    connect(&m_toolTipTimer, &QTimer::timeout, this,
            [this] { QToolTip::showText(m_toolTipPlace, options().toolTip); });
    connect(&m_surface, &LayerSurface::moved, this, [this](QPoint global) {
        if (dragging()) {
            return;
        }
        m_toolTipPlace = fromLayout(global);
        m_toolTipTimer.start();
    });
    const auto away = [this] {
        m_toolTipTimer.stop();
        QToolTip::hideText();
    };
    connect(&m_surface, &LayerSurface::pressed, this, away);
    connect(&m_surface, &LayerSurface::left, this, away);
}

void LayerDesktopSurface::show()
{
    // Shown off screen, so that its layouts settle and its repaints are seen.
    content().show();
    m_surface.show();
    contentChanged();
}

void LayerDesktopSurface::hide()
{
    m_surface.hide();
    content().hide();
}

void LayerDesktopSurface::contentChanged()
{
    if (m_drawScheduled) {
        return;
    }
    // Drawn once the content has painted itself, with every change of this round in.
    m_drawScheduled = true;
    QTimer::singleShot(0, this, &LayerDesktopSurface::draw);
}

void LayerDesktopSurface::applyCursor(Qt::CursorShape shape)
{
    m_surface.setCursor(shape);
}

bool LayerDesktopSurface::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::UpdateRequest) {
        contentChanged();
    }
    return DesktopSurface::eventFilter(watched, event);
}

QPoint LayerDesktopSurface::toLayout(QPoint point) const
{
    return (QPointF(point) * m_qtScale).toPoint();
}

QPoint LayerDesktopSurface::fromLayout(QPoint point) const
{
    return (QPointF(point) / m_qtScale).toPoint();
}

void LayerDesktopSurface::draw()
{
    m_drawScheduled = false;
    if (!m_surface.isShown()) {
        return;
    }
    // The surface's size in the compositor's units, at the output's scale.
    const int scale = m_surface.scale();
    QImage image(m_surface.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(m_qtScale * scale);
    image.fill(Qt::transparent);
    content().render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    if (!options().outline.isEmpty()) {
        QPainter painter(&image);
        QPainterPath outside = options().outline;
        outside.addRect(QRectF(QPointF(), QSizeF(options().size)));
        outside.setFillRule(Qt::OddEvenFill);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillPath(outside, Qt::black);
    }
    m_surface.setImage(image);
}
