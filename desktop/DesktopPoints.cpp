// SPDX-License-Identifier: MIT
#include "DesktopPoints.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace DesktopPoints {

namespace {

// Converts places between stored points and Qt's coordinates, rounding to whole numbers with
// halves away from zero. At scale 1.5 a stored 300 is 200 in Qt, and 200 becomes 300 again.
// userScale gives only finite factors above zero, so toQt can divide by its default.
int rounded(double value)
{
    return static_cast<int>(std::lround(value));
}

} // namespace

double userScale(const char* setting)
{
    if (setting == nullptr) {
        return 1;
    }
    const char* end = setting + std::strlen(setting);
    double value = 0;
    const auto [stop, error] = std::from_chars(setting, end, value);
    // Qt ignores what it cannot read as a factor, and so do we.
    if (error != std::errc{} || stop != end || !std::isfinite(value) || value <= 0) {
        return 1;
    }
    return value;
}

double userScale()
{
    return userScale(std::getenv("QT_SCALE_FACTOR"));
}

QPoint toQt(QPoint stored, double scale)
{
    return {rounded(stored.x() / scale), rounded(stored.y() / scale)};
}

QPoint fromQt(QPoint qt, double scale)
{
    return {rounded(qt.x() * scale), rounded(qt.y() * scale)};
}

QRect fromQt(QRect qt, double scale)
{
    // The size is scaled by itself, not from the bottom right corner, which QRect places at left +
    // width - 1.
    return {fromQt(qt.topLeft(), scale),
            QSize(rounded(qt.width() * scale), rounded(qt.height() * scale))};
}

} // namespace DesktopPoints
