// SPDX-License-Identifier: MIT
#include "CardPlacement.h"

#include <gtest/gtest.h>

namespace {

using CardPlacement::ScreenArea;

// A laptop with a top panel, and a second display to its right with a bottom panel.
const ScreenArea laptop{{0, 0, 1920, 1080}, {0, 27, 1920, 1053}};
// The card is 320 by 150, so here its origin can reach x 2880 (3200 - 320) and y 834 (984 - 150).
// On the laptop the limits are x 0 to 1600 and y 27 to 930. The clamped origins in the tables
// below come from these bounds.
const ScreenArea second{{1920, 0, 1280, 1024}, {1920, 0, 1280, 984}};
const std::vector<ScreenArea> bothScreens{laptop, second};

// Comparing text makes a mismatch print as {x, y}. It also means these checks lean on originText,
// whose exact form OriginTextRoundTrips checks separately.
std::string shown(QPoint point)
{
    return CardPlacement::originText(point);
}

} // namespace

TEST(CardPlacement, StripSitsInTheCardsTopBand)
{
    EXPECT_EQ(CardPlacement::stripRect({100, 200}), QRect(110, 203, 300, 34));
    EXPECT_EQ(CardPlacement::stripRect({-5, 0}), QRect(5, 3, 300, 34));
}

TEST(CardPlacement, InitialOrigin)
{
    const std::vector<ScreenArea> none;

    const struct {
        const char* name;
        // Absent text and text that is no point differ: the first leads to the default corner, the
        // second reads as {0, 0}, whose centre (160, 75) is on the laptop, so it is clamped to {0,
        // 27} even with the second screen as main.
        std::optional<std::string> stored;
        std::vector<ScreenArea> screens;
        // An index into screens, used only when there is no stored place or its centre is on no
        // screen. Without it the first screen serves.
        std::optional<std::size_t> mainScreen;
        // The centre is the origin plus half the card: 1759 + 160 = 1919 is still the laptop, 1760
        // + 160 = 1920 is the second screen. QRect::center() would give 1919 for the latter,
        // because it works from the inclusive right edge.
        QPoint origin;
    } rows[] = {
        // 22 from the right, 24 below the top of the available area.
        {"nothing stored", std::nullopt, bothScreens, 0, {1578, 51}},
        {"nothing stored, main screen second", std::nullopt, bothScreens, 1, {2858, 24}},
        {"nothing stored, no main screen", std::nullopt, bothScreens, std::nullopt, {1578, 51}},
        {"no screen at all", std::nullopt, none, std::nullopt, {-342, 24}},
        {"stored on no screen at all", "{40, 50}", none, std::nullopt, {-342, 24}},
        {"stored inside", "{400, 300}", bothScreens, 0, {400, 300}},
        {"stored on the second screen", "{2500, 600}", bothScreens, 0, {2500, 600}},
        {"stored on a screen that is gone", "{2500, 600}", {laptop}, 0, {1578, 51}},
        {"stored partly off the right edge", "{1700, 300}", bothScreens, 1, {1600, 300}},
        {"stored under the top panel", "{500, 0}", bothScreens, 0, {500, 27}},
        {"stored over the bottom panel", "{2000, 900}", bothScreens, 0, {2000, 834}},
        {"centre just left of the second screen", "{1759, 10}", bothScreens, 1, {1600, 27}},
        {"centre on the second screen's first column", "{1760, 10}", bothScreens, 0, {1920, 10}},
        {"centre outside every screen", "{-200, 100}", bothScreens, 1, {2858, 24}},
        {"text that is no point reads as the top-left corner",
         "somewhere",
         bothScreens,
         1,
         {0, 27}},
        {"fractions round", "{400.6, 300.4}", bothScreens, 0, {401, 300}},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<QPoint> stored;
        if (row.stored) {
            stored = CardPlacement::originFromText(*row.stored);
        }
        EXPECT_EQ(shown(CardPlacement::initialOrigin(stored, row.screens, row.mainScreen)),
                  shown(row.origin));
    }
}

TEST(CardPlacement, SettledOrigin)
{
    const std::vector<ScreenArea> none;
    const QRect laptopArea = laptop.available;

    const struct {
        const char* name;
        QPoint cardOrigin;
        // The screen under the mouse wins over the one under the centre. A card at x 1700 has its
        // centre at 1860, on the laptop, but a mouse at 1925 sends it to the second screen and x
        // becomes 1920.
        QPoint mouse;
        std::vector<ScreenArea> screens;
        // An available area rather than an index, and the last resort: at x 3300 both the mouse
        // and the centre (3460) are past the right end at 3200, so the card goes back to x 2880 in
        // this area.
        std::optional<QRect> ownScreen;
        QPoint origin;
    } rows[] = {
        {"inside stays", {300, 400}, {400, 410}, bothScreens, laptopArea, {300, 400}},
        {"partly off the right edge of the only screen",
         {1700, 400},
         {1800, 410},
         {laptop},
         laptopArea,
         {1600, 400}},
        {"released over the second screen while mostly on the first",
         {1700, 400},
         {1925, 410},
         bothScreens,
         laptopArea,
         {1920, 400}},
        {"mouse on the first screen decides though the card is on the second",
         {1900, 400},
         {1910, 410},
         bothScreens,
         second.available,
         {1600, 400}},
        {"up under the top panel", {300, 5}, {400, 15}, bothScreens, laptopArea, {300, 27}},
        {"off the bottom of the second screen",
         {2500, 950},
         {2600, 960},
         bothScreens,
         second.available,
         {2500, 834}},
        {"off the left edge", {-100, 400}, {5, 410}, bothScreens, laptopArea, {0, 400}},
        {"mouse nowhere, the centre's screen",
         {2400, 300},
         {-50, -50},
         bothScreens,
         laptopArea,
         {2400, 300}},
        {"mouse and centre nowhere, the card's own screen",
         {3300, 300},
         {3400, 310},
         bothScreens,
         second.available,
         {2880, 300}},
        {"no screen at all stays", {3300, 300}, {3400, 310}, none, std::nullopt, {3300, 300}},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QRect card(row.cardOrigin, CardPlacement::cardSize);
        EXPECT_EQ(shown(CardPlacement::settledOrigin(card, row.mouse, row.screens, row.ownScreen)),
                  shown(row.origin));
    }
}

TEST(CardPlacement, CardLargerThanTheAreaAlignsWithItsTopLeft)
{
    // The area is 300 by 120 and the card 320 by 150, so the highest origin that fits, {-20, -10},
    // lies below the lowest, {0, 20}. The lower bound has to win, which keeps the card's top-left
    // part in view.
    const std::vector<ScreenArea> tiny{{{0, 0, 300, 140}, {0, 20, 300, 120}}};
    EXPECT_EQ(shown(CardPlacement::initialOrigin(QPoint(50, 60), tiny, 0)), shown({0, 20}));
    EXPECT_EQ(
        shown(CardPlacement::settledOrigin({{50, 60}, CardPlacement::cardSize}, {5, 5}, tiny, {})),
        shown({0, 20}));
}

TEST(CardPlacement, OriginTextRoundTrips)
{
    for (QPoint point : {QPoint(0, 0), QPoint(1578, 51), QPoint(-342, -174), QPoint(2500, 600)}) {
        SCOPED_TRACE(shown(point));
        EXPECT_EQ(CardPlacement::originFromText(CardPlacement::originText(point)), point);
    }
    // The stored form is fixed to the character, including the single space after the comma.
    EXPECT_EQ(CardPlacement::originText({1578, 51}), "{1578, 51}");

    // Reading is looser than writing: spaces and a plus sign pass, and 7.5 rounds to 8. One bad
    // part spoils the whole point, so "{a, 3}" gives {0, 0} and not {0, 3}. Huge numbers stop at
    // 10000000, which an int can hold.
    const struct {
        const char* text;
        QPoint point;
    } rows[] = {
        {"{12,34}", {12, 34}}, {" { -5 , 7.5 } ", {-5, 8}},
        {"{+3, 4}", {3, 4}},   {"", {0, 0}},
        {"{12}", {0, 0}},      {"12, 34", {0, 0}},
        {"{a, 3}", {0, 0}},    {"{1, 2, 3}", {0, 0}},
        {"{nan, 3}", {0, 0}},  {"{1e300, 3}", {10000000, 3}},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(CardPlacement::originFromText(row.text), row.point);
    }
}
