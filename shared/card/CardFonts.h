// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>

class QPaintDevice;

// The card's faces: the system sans with a Japanese face first, so that kana, kanji and Latin
// share one design and one set of weights, and a monospaced face of the same family.
namespace CardFonts {

enum class Design { standard, monospaced };

// A font of the given size in points (one point is one device-independent pixel on device,
// whatever the device's logical DPI).
QFont font(double points, QFont::Weight weight, Design design, const QPaintDevice& device);

// The height of one line of text in the card's rows, and where its baseline sits in it. The
// faces' own line height (about 1.45 em for the Japanese face) would spread the rows far apart;
// these follow the ink of kanji, capitals and descenders instead.
inline constexpr double lineAscent = 0.95;
inline constexpr double lineDescent = 0.25;

inline double lineHeight(double points)
{
    return (lineAscent + lineDescent) * points;
}

} // namespace CardFonts
