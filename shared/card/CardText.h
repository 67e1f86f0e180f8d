// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include <QFont>
#include <QString>

class QPaintDevice;
class QPainter;

// Single lines and the title of the card, measured on the device they are drawn on.
namespace CardText {

// One line of text with its font, its size in points and its width.
struct Text {
    QString text;
    QFont font;
    double size = 0;
    double width = 0;
};

Text measured(const QString& text, const QFont& font, double size, const QPaintDevice& device);

// The text cut with an ellipsis to fit width; one line never wraps.
Text elided(Text text, double width, const QPaintDevice& device);

void drawText(QPainter& painter, const Text& text, double x, double baseline);

// The title as it is drawn: its font, size and lines.
struct TitleBlock {
    QFont font;
    double size = 0;
    std::vector<QString> lines;

    double height() const;
};

// The title at the largest size, down to 0.76 of its own, at which it fits in two lines and in
// the height it is offered; at the smallest size it is cut short with an ellipsis instead.
TitleBlock fittedTitle(const QString& text, double baseSize, double width, double maxHeight,
                       const QPaintDevice& device);

} // namespace CardText
