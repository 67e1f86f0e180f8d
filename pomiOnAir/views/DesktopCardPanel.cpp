// SPDX-License-Identifier: MIT
#include "DesktopCardPanel.h"

#include "CardBackground.h"
#include "CardDragHeader.h"
#include "CardPlacement.h"
#include "CardSurface.h"
#include "DefaultsStore.h"
#include "DesktopPoints.h"

#include <vector>

#include <QGuiApplication>
#include <QScreen>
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

DesktopSurface::Options cardOptions()
{
    return {
        .role = QStringLiteral("pomiOnAir.desktopCard"),
        .title = QStringLiteral("pomiOnAir"),
        .size = CardPlacement::cardSize,
        .outline = continuousRoundedRect(QRectF(QPointF(), QSizeF(CardPlacement::cardSize)),
                                         cardBackgroundCornerRadius),
        .inputArea = CardPlacement::stripRect({0, 0}),
        .dragThreshold = 0,
        .cursor = Qt::OpenHandCursor,
        .dragCursor = Qt::ClosedHandCursor,
        .toolTip = QStringLiteral("ドラッグして常駐カードを移動"),
        .accessibleName = QStringLiteral("常駐カードの移動"),
    };
}

// The card filled to its edges with the strip's look over its top band.
CardSurface* cardContent(RadioPanels& panels)
{
    auto* card = new CardSurface(panels, CardSurface::Corners::square);
    auto* strip = new CardDragHeader(card);
    strip->move(CardPlacement::stripRect({0, 0}).topLeft());
    return card;
}

} // namespace

DesktopCardPanel::DesktopCardPanel(RadioPanels& panels, DefaultsStore& defaults,
                                   const SurfaceFactory& makeSurface)
    : m_defaults(defaults)
    , m_surface(makeSurface(cardOptions(), cardContent(panels)))
{
    setObjectName("pomiOnAir.desktopCardPanel");
    setAttribute(Qt::WA_DontShowOnScreen);
    // Qt still gives a widget that is not on screen a window and draws it: at no size, that
    // costs nothing (a default-sized one keeps a 1.2 MB image shared with the X server).
    setFixedSize(0, 0);
    setAttribute(Qt::WA_QuitOnClose, false);
    connect(static_cast<CardSurface*>(&m_surface->content()), &CardSurface::cardChanged,
            m_surface.get(), &DesktopSurface::contentChanged);
    connect(m_surface.get(), &DesktopSurface::dragFinished, this, &DesktopCardPanel::settle);
    std::optional<QPoint> stored;
    if (const auto text = m_defaults.text(CardPlacement::originKey)) {
        stored = DesktopPoints::toQt(CardPlacement::originFromText(*text));
    }
    m_surface->setPlace(CardPlacement::initialOrigin(stored, screenAreas(), mainScreenIndex()));
}

DesktopCardPanel::~DesktopCardPanel() = default;

void DesktopCardPanel::setVisible(bool visible)
{
    QWidget::setVisible(visible);
    if (visible) {
        m_surface->show();
    } else {
        m_surface->hide();
    }
}

void DesktopCardPanel::settle(QPoint mouse)
{
    const QRect card(m_surface->place(), CardPlacement::cardSize);
    // The screen the card is on: the one it overlaps most.
    std::optional<QRect> ownArea;
    int overlap = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->geometry().intersected(card);
        if (common.width() * common.height() > overlap) {
            overlap = common.width() * common.height();
            ownArea = screen->availableGeometry();
        }
    }
    m_surface->setPlace(CardPlacement::settledOrigin(card, mouse, screenAreas(), ownArea));
    m_defaults.setText(CardPlacement::originKey,
                       CardPlacement::originText(DesktopPoints::fromQt(m_surface->place())));
}
