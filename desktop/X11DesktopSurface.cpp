// SPDX-License-Identifier: MIT
#include "X11DesktopSurface.h"

#include "X11Desktop.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>

namespace {

QPainterPath outlineOf(const DesktopSurface::Options& options)
{
    if (!options.outline.isEmpty()) {
        return options.outline;
    }
    QPainterPath whole;
    whole.addRect(QRectF(QPointF(), QSizeF(options.size)));
    return whole;
}

// Over the content: clears what lies outside the outline, with a smooth edge, in the translucent
// window's own pixels.
class CornerCut final : public QWidget {
public:
    CornerCut(QPainterPath outline, QWidget* parent)
        : QWidget(parent)
        , m_outside(std::move(outline))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_outside.addRect(QRectF(QPointF(), QSizeF(parent->size())));
        m_outside.setFillRule(Qt::OddEvenFill);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.fillPath(m_outside, Qt::black);
    }

private:
    QPainterPath m_outside;
};

} // namespace

class X11DesktopSurface::Window final : public QWidget {
public:
    Window(X11DesktopSurface& surface, QWidget* content)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint |
                               Qt::WindowDoesNotAcceptFocus)
        , m_surface(surface)
        , m_cut(nullptr)
    {
        const Options& options = surface.options();
        setObjectName(options.role);
        setWindowRole(options.role);
        setWindowTitle(options.title.isEmpty() ? options.role : options.title);
        setAccessibleName(options.accessibleName);
        setToolTip(options.toolTip);
        setCursor(options.cursor);
        setFixedSize(options.size);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        // Never focused, so tool tips would wait for an active window otherwise.
        setAttribute(Qt::WA_AlwaysShowToolTips);
        // The desktop's windows are no reason to keep the program running.
        setAttribute(Qt::WA_QuitOnClose, false);
        content->setParent(this);
        content->move(0, 0);
        content->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_cut = new CornerCut(outlineOf(options), this);
        m_cut->setGeometry(rect());
    }

    void setCornerCut(bool smooth) { m_cut->setVisible(smooth); }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (!inInputArea(event->position().toPoint())) {
            event->ignore();
            return;
        }
        m_surface.pointerPressed(event->button(), event->globalPosition().toPoint());
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (event->buttons() & Qt::LeftButton) {
            m_surface.pointerMoved(event->globalPosition().toPoint());
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        m_surface.pointerReleased(event->button(), event->globalPosition().toPoint());
    }

private:
    // The window's input shape keeps the pointer out elsewhere; the same holds where there is
    // no shape (the offscreen platform).
    bool inInputArea(QPoint local) const
    {
        const auto& area = m_surface.options().inputArea;
        return !area || area->contains(local);
    }

    X11DesktopSurface& m_surface;
    CornerCut* m_cut;
};

X11DesktopSurface::X11DesktopSurface(Options options, QWidget* content)
    : DesktopSurface(std::move(options), content)
    , m_window(std::make_unique<Window>(*this, content))
{
    m_window->winId();
    m_window->windowHandle()->installEventFilter(this);
}

X11DesktopSurface::~X11DesktopSurface()
{
    m_window->windowHandle()->removeEventFilter(this);
}

QWidget& X11DesktopSurface::window() const
{
    return *m_window;
}

QPoint X11DesktopSurface::place() const
{
    return m_window->pos();
}

void X11DesktopSurface::setPlace(QPoint place)
{
    m_window->move(place);
}

void X11DesktopSurface::show()
{
    if (m_window->isVisible()) {
        return;
    }
    cutCorners();
    X11Desktop::prepareDesktopWindow(*m_window);
    m_window->show();
    // Qt gives a window that is not transparent for input its whole extent when it maps it.
    X11Desktop::setInputArea(*m_window, options().inputArea);
    X11Desktop::requestDesktopStates(*m_window);
    m_awaitingExpose = true;
}

void X11DesktopSurface::hide()
{
    m_window->hide();
}

bool X11DesktopSurface::isShown() const
{
    return m_window->isVisible();
}

void X11DesktopSurface::contentChanged()
{
    m_window->update();
}

void X11DesktopSurface::applyCursor(Qt::CursorShape shape)
{
    m_window->setCursor(shape);
}

bool X11DesktopSurface::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && m_awaitingExpose && m_window->windowHandle() &&
        m_window->windowHandle()->isExposed()) {
        m_awaitingExpose = false;
        // By now every manager has mapped the window.
        X11Desktop::requestDesktopStates(*m_window);
        X11Desktop::setInputArea(*m_window, options().inputArea);
    }
    return DesktopSurface::eventFilter(watched, event);
}

// Checked at each show, since a compositor may have come or gone meanwhile.
void X11DesktopSurface::cutCorners()
{
    m_cutByShape = !X11Desktop::compositorRunning();
    m_window->setCornerCut(!m_cutByShape);
    if (m_cutByShape) {
        m_window->setMask(QRegion(outlineOf(options()).toFillPolygon().toPolygon()));
    } else {
        m_window->clearMask();
    }
}
