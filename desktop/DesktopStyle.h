// SPDX-License-Identifier: MIT
#pragma once

#include <QProxyStyle>

// The desktop's widget style with one mend: in a dark palette an unchecked check box keeps an
// outline that stands out from the window, where the styles draw it in shades of the window's
// own grey that nearly vanish.
class DesktopStyle final : public QProxyStyle {
public:
    explicit DesktopStyle(const QString& baseStyle);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};
