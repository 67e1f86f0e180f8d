#include "CardBackground.h"

#include <QPainter>
#include <QPainterPath>

QLinearGradient cardBackgroundGradient()
{
    QLinearGradient gradient(0, 0, 1, 1);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, QColor::fromRgbF(0.055f, 0.115f, 0.18f));
    gradient.setColorAt(1, QColor::fromRgbF(0.095f, 0.2f, 0.28f));
    return gradient;
}

void paintCardBackground(QPainter& painter, const QRectF& rect, double cornerRadius)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(cardBackgroundGradient());
    if (cornerRadius > 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawRoundedRect(rect, cornerRadius, cornerRadius);
    } else {
        painter.drawRect(rect);
    }
    painter.restore();
}
