// SPDX-License-Identifier: MIT
#include "CardSurface.h"

#include "CardBackground.h"
#include "CardPlacement.h"
#include "RadioCardImage.h"
#include "RadioCardWidget.h"
#include "RadioPanels.h"

#include <QPainter>
#include <QVBoxLayout>

// Shows the model's current reading on a painted gradient. Each change of the model runs follow(),
// which builds a complete new card from the model, gives it to the child widget and then announces
// it. The constructor does this once itself, so the card is filled before the first change
// arrives.
CardSurface::CardSurface(RadioPanels& panels, Corners corners, QWidget* parent)
    : QWidget(parent)
    , m_panels(panels)
    , m_corners(corners)
    , m_card(new RadioCardWidget(this))
{
    setFixedSize(CardPlacement::cardSize);
    // The card is drawn on its dark gradient whatever the desktop's colour scheme.
    setPalette(darkCardPalette());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(m_card);
    connect(&m_panels, &RadioPanels::changed, this, &CardSurface::follow);
    follow();
}

void CardSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintCardBackground(painter, QRectF(rect()),
                        m_corners == Corners::rounded ? cardBackgroundCornerRadius : 0);
}

void CardSurface::follow()
{
    RadioCard card;
    card.reading = m_panels.displayedReading();
    card.station = m_panels.station();
    card.compact = false;
    card.version = std::nullopt;
    m_card->setCard(card);
    // Sent after setCard(), so a listener that redraws the surface gets the new content. The call
    // from the constructor comes before anyone can be connected.
    Q_EMIT cardChanged();
}
