#pragma once

#include <QLinearGradient>

class QPainter;
class QRectF;

// The corner radius of the desktop card's and the main window's rounded background.
inline constexpr double cardBackgroundCornerRadius = 20;

// The background every surface puts behind the card: opaque, dark blue, lighter towards the
// bottom right. Its stops run from the rectangle's top-left to its bottom-right corner in the
// rectangle's own unit square, so a wide card keeps its darkest and lightest colours in those
// two corners.
QLinearGradient cardBackgroundGradient();

// Fills rect with the gradient, as a rounded rectangle when cornerRadius is above zero.
void paintCardBackground(QPainter& painter, const QRectF& rect, double cornerRadius = 0);
