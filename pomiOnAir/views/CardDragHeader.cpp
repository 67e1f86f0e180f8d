// SPDX-License-Identifier: MIT
#include "CardDragHeader.h"

#include "CardPlacement.h"

#include <QPainter>

// Draws a faint tint with a small grip bar on a strip of fixed size, and lets mouse events pass
// through to what lies beneath.
CardDragHeader::CardDragHeader(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("pomiOnAir.cardStrip");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(CardPlacement::stripSize);
}

void CardDragHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.025f));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.35f));
    // Centred by its half width: on a 300-wide strip it runs from 136 to 164. The radius is half
    // the height, which makes the ends round.
    painter.drawRoundedRect(QRectF(width() / 2.0 - 14, 3, 28, 3), 1.5, 1.5);
}
