#pragma once

#include "RadioCard.h"

#include <QImage>
#include <QPalette>
#include <QSizeF>

// The frames a card picture is drawn in, in points: the full card as the desktop card shows it
// (rounded background), the compact card as the small widget does.
struct RadioCardFrame {
    QSizeF size;
    double padding;
    double cornerRadius;

    static RadioCardFrame forLayout(bool compact);
};

// The scheme pictures are drawn in: the card is always dark, so a tinted card's primary colour
// is the dark scheme's primary text colour.
QPalette darkCardPalette();

// The card on its background in its frame, at scale device pixels per point; the corners outside
// a rounded background stay transparent.
QImage radioCardImage(const RadioCardContent& content, double scale,
                      const QPalette& palette = darkCardPalette());
