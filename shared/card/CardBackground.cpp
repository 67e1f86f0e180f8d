// SPDX-License-Identifier: MIT
#include "CardBackground.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

QLinearGradient cardBackgroundGradient()
{
    QLinearGradient gradient(0, 0, 1, 1);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, QColor::fromRgbF(0.055f, 0.115f, 0.18f));
    gradient.setColorAt(1, QColor::fromRgbF(0.095f, 0.2f, 0.28f));
    return gradient;
}

// Each corner is one cubic that starts 1.5 radii from the corner and bulges as far as a circular
// corner of the radius would.
QPainterPath continuousRoundedRect(const QRectF& rect, double radius)
{
    const double reach = std::min(1.5 * radius, std::min(rect.width(), rect.height()) / 2);
    // The cubic's midpoint lands (reach + 3 * pull) / 8 from the corner on each axis, where a
    // circular corner's midpoint is radius * (1 - 1/sqrt(2)).
    const double pull = std::max(0.0, (8 * radius * (1 - std::sqrt(0.5)) - reach) / 3);
    const double left = rect.left();
    const double top = rect.top();
    const double right = rect.right();
    const double bottom = rect.bottom();
    QPainterPath path;
    path.moveTo(left + reach, top);
    path.lineTo(right - reach, top);
    path.cubicTo(right - pull, top, right, top + pull, right, top + reach);
    path.lineTo(right, bottom - reach);
    path.cubicTo(right, bottom - pull, right - pull, bottom, right - reach, bottom);
    path.lineTo(left + reach, bottom);
    path.cubicTo(left + pull, bottom, left, bottom - pull, left, bottom - reach);
    path.lineTo(left, top + reach);
    path.cubicTo(left, top + pull, left + pull, top, left + reach, top);
    path.closeSubpath();
    return path;
}

void paintCardBackground(QPainter& painter, const QRectF& rect, double cornerRadius)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(cardBackgroundGradient());
    if (cornerRadius > 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawPath(continuousRoundedRect(rect, cornerRadius));
    } else {
        painter.drawRect(rect);
    }
    painter.restore();
}
