// SPDX-License-Identifier: MIT
#pragma once

#include <QLinearGradient>
#include <QPainterPath>

class QPainter;
class QRectF;

// The corner radius of the desktop card's and the main window's rounded background.
inline constexpr double cardBackgroundCornerRadius = 20;

// The background every surface puts behind the card: opaque, dark blue, lighter towards the
// bottom right. Its stops run from the rectangle's top-left to its bottom-right corner in the
// rectangle's own unit square, so a wide card keeps its darkest and lightest colours in those
// two corners.
QLinearGradient cardBackgroundGradient();

// A rounded rectangle whose corners ease into the straight edges instead of meeting them with a
// sudden circular arc, as the card's background and its cover are cut.
QPainterPath continuousRoundedRect(const QRectF& rect, double radius);

// Fills rect with the gradient, as a continuously rounded rectangle when cornerRadius is above
// zero.
void paintCardBackground(QPainter& painter, const QRectF& rect, double cornerRadius = 0);
