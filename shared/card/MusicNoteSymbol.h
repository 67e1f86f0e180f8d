// SPDX-License-Identifier: MIT
#pragma once

#include <QPainterPath>

class QPointF;

// An eighth note, the cover placeholder's symbol, drawn rather than taken from an icon theme so
// that every desktop shows the same one. size is the symbol's point size: the note stands about
// 0.85 of it tall, centred on centre.
QPainterPath musicNoteSymbol(const QPointF& centre, double size);
