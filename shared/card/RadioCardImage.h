// SPDX-License-Identifier: MIT
#pragma once

#include "RadioCard.h"

#include <QImage>
#include <QPalette>
#include <QSizeF>

// The frames a card picture is drawn in, in points: the full card as the desktop card shows it
// (its background continuously rounded), the compact card as the small widget does (cut to the
// widget's circular corners).
struct RadioCardFrame {
    QSizeF size;
    double padding;
    double cornerRadius;
    bool continuousCorners;

    static RadioCardFrame forLayout(bool compact);
};

// The scheme pictures are drawn in: the card is always dark, so a tinted card's primary colour
// is the dark scheme's primary text colour.
QPalette darkCardPalette();

// The card on its background in its frame, at scale device pixels per point; the corners outside
// the frame's rounded outline stay transparent, with smooth edges.
QImage radioCardImage(const RadioCardContent& content, double scale,
                      const QPalette& palette = darkCardPalette());
