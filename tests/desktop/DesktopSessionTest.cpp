// SPDX-License-Identifier: MIT
#include "DesktopSession.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

// Checks which variables announce a desktop: either display variable or an explicit Qt platform is
// enough, while display variables that are set but empty count as absent.
TEST(DesktopSession, NeedsAPlatformOrADisplay)
{
    const std::pair<Variables, bool> rows[] = {
        {{}, false},
        {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, false},
        {{{"DISPLAY", ":0"}}, true},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, true},
        {{{"QT_QPA_PLATFORM", "offscreen"}}, true},
    };
    for (const auto& [variables, expected] : rows) {
        EXPECT_EQ(hasDesktopSession(environmentOf(variables)), expected)
            << variables.size() << " variables";
    }
}
