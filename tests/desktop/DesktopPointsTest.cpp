// SPDX-License-Identifier: MIT
#include "DesktopPoints.h"

#include <gtest/gtest.h>

TEST(DesktopPoints, TheUserScaleIsAPositiveNumberElseOne)
{
    const struct {
        const char* setting;
        double scale;
    } rows[] = {
        {nullptr, 1}, {"2", 2}, {"1.5", 1.5}, {"0", 1}, {"-2", 1}, {"two", 1}, {"2x", 1}, {"", 1},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.setting ? row.setting : "unset");
        EXPECT_EQ(DesktopPoints::userScale(row.setting), row.scale);
    }
}

TEST(DesktopPoints, StoredPlacesAreQtCoordinatesTimesTheUserScale)
{
    // A place stored at scale 1 is where the same spot of the screen is at scale 2.
    EXPECT_EQ(DesktopPoints::toQt({1200, 620}, 2), QPoint(600, 310));
    EXPECT_EQ(DesktopPoints::fromQt(QPoint(600, 310), 2), QPoint(1200, 620));
    EXPECT_EQ(DesktopPoints::toQt({1200, 620}, 1), QPoint(1200, 620));
    EXPECT_EQ(DesktopPoints::fromQt(QRect(10, 20, 170, 170), 1.5), QRect(15, 30, 255, 255));
    // Negative places (a screen left of the primary one) round alike.
    EXPECT_EQ(DesktopPoints::toQt({-301, 3}, 2), QPoint(-151, 2));
}
