// SPDX-License-Identifier: MIT
#include "RadioCardImage.h"

#include "CardBackground.h"

#include <cmath>

#include <QPainter>
#include <QPainterPath>

// Renders the card to a standalone image. The content's compact flag picks a frame, which gives
// size, padding and corner style; then the background, the card inside the padding and, for the
// compact frame, a corner cut are painted in that order. The cut has to come last, because it
// erases what already lies outside the outline.
RadioCardFrame RadioCardFrame::forLayout(bool compact)
{
    if (compact) {
        return {.size = QSizeF(170, 170),
                .padding = 12,
                .cornerRadius = 20,
                .continuousCorners = false};
    }
    return {.size = QSizeF(320, 150),
            .padding = 16,
            .cornerRadius = cardBackgroundCornerRadius,
            .continuousCorners = true};
}

QPalette darkCardPalette()
{
    QPalette palette;
    // White at 85 %: the dark scheme's primary label colour.
    palette.setColor(QPalette::WindowText, QColor(255, 255, 255, 217));
    palette.setColor(QPalette::Window, QColor(30, 30, 30));
    return palette;
}

QImage radioCardImage(const RadioCardContent& content, double scale, const QPalette& palette)
{
    const RadioCardFrame frame = RadioCardFrame::forLayout(content.compact);
    // At scale 1.5 the compact 170 × 170 frame becomes 255 × 255 pixels. The device pixel ratio
    // set below lets the painting stay in points.
    QImage image(static_cast<int>(std::lround(frame.size.width() * scale)),
                 static_cast<int>(std::lround(frame.size.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QRectF bounds(QPointF(0, 0), frame.size);
    paintCardBackground(painter, bounds, frame.continuousCorners ? frame.cornerRadius : 0);
    paintRadioCard(painter,
                   bounds.adjusted(frame.padding, frame.padding, -frame.padding, -frame.padding),
                   content, palette);
    if (!frame.continuousCorners) {
        // The widget's window cuts everything, the card included, to its outline.
        QPainterPath outside;
        outside.addRect(bounds);
        // Under the odd-even rule the rounded rectangle is a hole in the outer one, so only the
        // four corners are filled. DestinationOut uses just the fill's alpha, so an opaque black
        // clears them.
        outside.addRoundedRect(bounds, frame.cornerRadius, frame.cornerRadius);
        outside.setFillRule(Qt::OddEvenFill);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.fillPath(outside, Qt::black);
    }
    return image;
}
