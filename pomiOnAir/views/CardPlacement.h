// SPDX-License-Identifier: MIT
#pragma once

#include "OnAirSettings.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the desktop card goes, in Qt's global coordinates: the card's place is its top-left
// corner, y grows downwards. The window code asks these functions and only moves windows.
namespace CardPlacement {

inline constexpr std::string_view originKey = OnAirSettings::desktopCardOrigin.key;
inline constexpr QSize cardSize{320, 150};
inline constexpr QSize stripSize{300, 34};
// The default place: this far from the right and the top edge of the available area.
inline constexpr int defaultRightMargin = 22;
inline constexpr int defaultTopMargin = 24;

struct ScreenArea {
    QRect frame;
    // The frame without panels and docks.
    QRect available;
};

// The drag strip: 3 to 37 below the card's top edge, 10 in from each side.
QRect stripRect(QPoint cardOrigin);

// Near the top-right corner of the main screen's available area; the main screen is the one
// given, else the first in the list.
QPoint defaultOrigin(std::span<const ScreenArea> screens, std::optional<std::size_t> mainScreen);

// The place for a card built now: the stored place pulled into the available area of the screen
// that holds the card's centre, or the default when nothing is stored or that screen is gone.
QPoint initialOrigin(std::optional<QPoint> stored, std::span<const ScreenArea> screens,
                     std::optional<std::size_t> mainScreen);

// Where a card dropped at `card` settles: inside the available area of the screen under the
// mouse, else of the screen holding the card's centre, else of the card's own screen; where it
// is when there is none.
QPoint settledOrigin(QRect card, QPoint mouse, std::span<const ScreenArea> screens,
                     std::optional<QRect> ownScreenAvailable);

// "{x, y}".
std::string originText(QPoint origin);
// The point of an originText; anything else reads as (0, 0).
QPoint originFromText(std::string_view text);

} // namespace CardPlacement
