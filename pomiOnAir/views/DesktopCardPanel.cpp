#include "DesktopCardPanel.h"

#include "CardBackground.h"
#include "CardDragHeader.h"
#include "CardPlacement.h"
#include "CardSurface.h"
#include "DefaultsStore.h"
#include "X11Desktop.h"

#include <vector>

#include <QCursor>
#include <QGuiApplication>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace {

std::vector<CardPlacement::ScreenArea> screenAreas()
{
    std::vector<CardPlacement::ScreenArea> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        areas.push_back({screen->geometry(), screen->availableGeometry()});
    }
    return areas;
}

// The screen of the window with the keyboard focus, else the primary one.
std::optional<std::size_t> mainScreenIndex()
{
    const QScreen* main = QGuiApplication::primaryScreen();
    if (const QWindow* focus = QGuiApplication::focusWindow()) {
        main = focus->screen();
    }
    const auto screens = QGuiApplication::screens();
    const auto index = screens.indexOf(main);
    if (index < 0) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(index);
}

// The outline of the card's background, so no corner shows past it.
QRegion roundedRegion(QSize size)
{
    const QPainterPath path =
        continuousRoundedRect(QRectF(QPointF(), QSizeF(size)), cardBackgroundCornerRadius);
    return QRegion(path.toFillPolygon().toPolygon());
}

} // namespace

DesktopCardPanel::DesktopCardPanel(RadioPanels& panels, DefaultsStore& defaults)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput)
    , m_defaults(defaults)
    , m_surface(new CardSurface(panels, this))
    , m_strip(nullptr)
{
    setObjectName("pomiOnAir.desktopCard");
    setWindowTitle("pomiOnAir");
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(CardPlacement::cardSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_surface);
    // Without a compositor the clear corners would show black; cut them off instead.
    if (!X11Desktop::compositorRunning()) {
        setMask(roundedRegion(CardPlacement::cardSize));
    }

    const auto areas = screenAreas();
    move(CardPlacement::initialOrigin(m_defaults.text(CardPlacement::originKey), areas,
                                      mainScreenIndex()));

    m_strip = new CardDragHeader(*this, *m_surface);
    m_strip->move(CardPlacement::stripRect(pos()).topLeft());
    connect(m_strip, &CardDragHeader::dragFinished, this, &DesktopCardPanel::settle);
    connect(m_surface, &CardSurface::cardChanged, m_strip, qOverload<>(&QWidget::update));
}

void DesktopCardPanel::setVisible(bool visible)
{
    if (visible) {
        X11Desktop::keepOnDesktop(*this);
    }
    QWidget::setVisible(visible);
    if (!m_strip) {
        return;
    }
    m_strip->setVisible(visible);
    if (visible) {
        m_strip->raise();
    }
}

void DesktopCardPanel::moveEvent(QMoveEvent* event)
{
    if (m_strip) {
        m_strip->move(CardPlacement::stripRect(pos()).topLeft());
    }
    QWidget::moveEvent(event);
}

void DesktopCardPanel::settle()
{
    std::optional<QRect> ownArea;
    if (const QScreen* own = screen()) {
        ownArea = own->availableGeometry();
    }
    move(CardPlacement::settledOrigin(geometry(), QCursor::pos(), screenAreas(), ownArea));
    m_defaults.setText(CardPlacement::originKey, CardPlacement::originText(pos()));
}
