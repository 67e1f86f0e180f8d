// SPDX-License-Identifier: MIT
#include "DesktopStyle.h"

#include <QPainter>
#include <QStyleOption>

DesktopStyle::DesktopStyle(const QString& baseStyle)
    : QProxyStyle(baseStyle)
{
}

void DesktopStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const
{
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element != PE_IndicatorCheckBox || option == nullptr ||
        option->palette.color(QPalette::Window).lightnessF() >= 0.5) {
        return;
    }
    // The text colour over the window's, at this share, keeps at least 3:1 against the window
    // in the dark palettes of the common desktop themes.
    QColor outline = option->palette.color(QPalette::WindowText);
    outline.setAlphaF(option->state.testFlag(State_Enabled) ? 0.6f : 0.35f);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(outline, 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    painter->restore();
}
