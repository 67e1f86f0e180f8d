// SPDX-License-Identifier: MIT
#include "AppIcon.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

// Supplies a check mark, from the desktop's icon theme when it has one and otherwise drawn here at
// 16 and 32 pixels. The drawn mark takes the palette's text colour at the time of the call.
QIcon checkmarkIcon()
{
    QIcon themed = QIcon::fromTheme("object-select");
    if (!themed.isNull()) {
        return themed;
    }
    QIcon drawn;
    for (int side : {16, 32}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // The path is laid out on a 16-unit grid. At 32 pixels the scale is 2, so (3, 8.5) lands
        // on (6, 17) and the pen is 4 pixels wide.
        painter.scale(side / 16.0, side / 16.0);
        QPainterPath mark;
        mark.moveTo(3, 8.5);
        mark.lineTo(6.5, 12);
        mark.lineTo(13, 4.5);
        painter.setPen(QPen(QGuiApplication::palette().color(QPalette::Text), 2, Qt::SolidLine,
                            Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(mark);
        painter.end();
        drawn.addPixmap(pixmap);
    }
    return drawn;
}
