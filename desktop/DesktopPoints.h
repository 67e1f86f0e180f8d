// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QPoint>
#include <QRect>

// Places as the desktop has them, whatever scale the user sets for Qt programs. A stored place is
// in the window system's logical points; Qt's coordinates are those divided by the scale factor
// the user gives Qt (QT_SCALE_FACTOR), so that a run at another scale finds every surface where
// the user left it. Places stored before were Qt's coordinates of runs without that factor, where
// the two agree, so they keep their meaning.
namespace DesktopPoints {

// The user's factor for Qt programs: QT_SCALE_FACTOR when it is a positive number, else 1.
double userScale(const char* setting);
double userScale();

QPoint toQt(QPoint stored, double scale = userScale());
QPoint fromQt(QPoint qt, double scale = userScale());
QRect fromQt(QRect qt, double scale = userScale());

} // namespace DesktopPoints
