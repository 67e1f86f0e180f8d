// SPDX-License-Identifier: MIT
#include "CardPlacement.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace CardPlacement {

namespace {

// A card larger than the area is aligned with the area's top-left, where its drag strip is.
QPoint clampedInto(QRect area, QPoint origin, QSize size)
{
    // Added up by hand because QRect::right() and bottom() are one less than the true edge.
    const int right = area.x() + area.width();
    const int bottom = area.y() + area.height();
    // For an area from 0 to 1920 and a card 320 wide, x = 1800 gives min(1600, 1800) = 1600, and x
    // = -50 gives min(1600, 0) = 0. The maximum around the upper limit keeps a card wider than the
    // area at its left edge.
    return {std::min(std::max(area.x(), right - size.width()), std::max(area.x(), origin.x())),
            std::min(std::max(area.y(), bottom - size.height()), std::max(area.y(), origin.y()))};
}

QPoint centreOf(QPoint origin, QSize size)
{
    return {origin.x() + size.width() / 2, origin.y() + size.height() / 2};
}

const ScreenArea* screenContaining(std::span<const ScreenArea> screens, QPoint point)
{
    // Tests the whole frame, not the available part, so a point over a panel still finds its
    // screen. Where frames overlap, the first in the list wins.
    const auto found = std::ranges::find_if(
        screens, [point](const ScreenArea& screen) { return screen.frame.contains(point); });
    // Points into the caller's span, so it is valid only as long as that storage.
    return found == screens.end() ? nullptr : &*found;
}

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\n");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

std::optional<int> coordinate(std::string_view text)
{
    text = trimmed(text);
    // from_chars accepts a leading minus but not a plus.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing text such as "12px". The finite check is needed because
    // from_chars also reads "inf" and "nan".
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    // Far beyond any desktop; keeps the rounding defined.
    constexpr double bound = 1e7;
    // Clamped before rounding so that the result fits an int. Halves round away from zero: 12.5
    // becomes 13 and -12.5 becomes -13.
    return static_cast<int>(std::lround(std::clamp(value, -bound, bound)));
}

} // namespace

QRect stripRect(QPoint cardOrigin)
{
    return {cardOrigin + QPoint(10, 3), stripSize};
}

QPoint defaultOrigin(std::span<const ScreenArea> screens, std::optional<std::size_t> mainScreen)
{
    QRect area(0, 0, 0, 0);
    // An index past the end of the list is treated like a missing one.
    if (mainScreen && *mainScreen < screens.size()) {
        area = screens[*mainScreen].available;
    } else if (!screens.empty()) {
        area = screens.front().available;
    }
    // An available area 1920 wide at (0, 30) gives x = 1920 - 320 - 22 = 1578 and y = 30 + 24 =
    // 54.
    return {area.x() + area.width() - cardSize.width() - defaultRightMargin,
            area.y() + defaultTopMargin};
}

QPoint initialOrigin(std::optional<QPoint> stored, std::span<const ScreenArea> screens,
                     std::optional<std::size_t> mainScreen)
{
    if (stored) {
        const QPoint origin = *stored;
        // On a single 1920-wide screen, a stored x of 1700 has its centre at 1860 and is pulled
        // back to 1600. At 1800 the centre is at 1960, off the screen, and the default is used.
        if (const ScreenArea* screen = screenContaining(screens, centreOf(origin, cardSize))) {
            return clampedInto(screen->available, origin, cardSize);
        }
    }
    return defaultOrigin(screens, mainScreen);
}

QPoint settledOrigin(QRect card, QPoint mouse, std::span<const ScreenArea> screens,
                     std::optional<QRect> ownScreenAvailable)
{
    // The mouse decides first, so a card dropped across two screens goes to the one pointed at,
    // even if its centre is on the other.
    const ScreenArea* screen = screenContaining(screens, mouse);
    if (!screen) {
        screen = screenContaining(screens, centreOf(card.topLeft(), card.size()));
    }
    if (screen) {
        return clampedInto(screen->available, card.topLeft(), card.size());
    }
    if (ownScreenAvailable) {
        return clampedInto(*ownScreenAvailable, card.topLeft(), card.size());
    }
    return card.topLeft();
}

std::string originText(QPoint origin)
{
    return "{" + std::to_string(origin.x()) + ", " + std::to_string(origin.y()) + "}";
}

QPoint originFromText(std::string_view text)
{
    text = trimmed(text);
    // The size is tested first: front() and back() need a non-empty view, and size() - 2 below
    // must not wrap.
    if (text.size() < 2 || text.front() != '{' || text.back() != '}') {
        return {0, 0};
    }
    text = text.substr(1, text.size() - 2);
    const auto comma = text.find(',');
    if (comma == std::string_view::npos) {
        return {0, 0};
    }
    // "{12, 34}" splits into "12" and " 34", and coordinate() trims the space. A second comma
    // stays in the y part and makes it fail.
    const auto x = coordinate(text.substr(0, comma));
    const auto y = coordinate(text.substr(comma + 1));
    if (!x || !y) {
        return {0, 0};
    }
    return {*x, *y};
}

} // namespace CardPlacement
