// SPDX-License-Identifier: MIT
#include "MusicNoteSymbol.h"

#include <QTransform>

namespace {

// Boolean path operations flatten curves at a fixed tolerance, so the note is joined at a large
// size and only then scaled down; joined at one unit, its oval would come out as a polygon.
constexpr double unitScale = 1000;

// The note in a box one unit tall and 0.62 wide: a tilted oval head at the bottom left, the stem
// rising from its right side, and a flag curling down from the stem's top.
QPainterPath unitNote()
{
    QPainterPath head;
    head.addEllipse(QPointF(0, 0), 0.215, 0.155);

    QPainterPath stem;
    stem.addRect(QRectF(0.355, 0.03, 0.065, 0.77));

    QPainterPath flag;
    flag.moveTo(0.355, 0.0);
    flag.lineTo(0.42, 0.0);
    flag.cubicTo(0.43, 0.09, 0.50, 0.15, 0.55, 0.20);
    flag.cubicTo(0.64, 0.29, 0.66, 0.42, 0.58, 0.56);
    flag.cubicTo(0.60, 0.43, 0.55, 0.34, 0.42, 0.31);
    flag.lineTo(0.355, 0.31);
    flag.closeSubpath();

    const QTransform large = QTransform::fromScale(unitScale, unitScale);
    const QPainterPath note = (QTransform().translate(0.215, 0.82).rotate(-22) * large)
                                  .map(head)
                                  .united(large.map(stem))
                                  .united(large.map(flag));
    return QTransform::fromScale(1 / unitScale, 1 / unitScale).map(note);
}

} // namespace

QPainterPath musicNoteSymbol(const QPointF& centre, double size)
{
    static const QPainterPath unit = unitNote();
    const double height = 0.85 * size;
    const QRectF bounds = unit.boundingRect();
    return QTransform()
        .translate(centre.x(), centre.y())
        .scale(height, height)
        .translate(-bounds.center().x(), -bounds.center().y())
        .map(unit);
}
