// SPDX-License-Identifier: MIT
#include "DesktopSurfacePath.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Checks how the session's variables and the compositor's answer decide between layer-shell
// surfaces and plain windows, and which Qt platform is requested. Each row feeds the chooser an
// environment and a canned answer, then compares the choice and whether the question was put at
// all.
struct Row {
    const char* session;
    Variables variables;
    bool layerShell;
    DesktopSurfacePath path;
    // Empty when no platform is requested; in these rows "xcb" needs both display variables and no
    // offscreen platform.
    std::optional<std::string> qtPlatform;
    // False where the variables alone settle the path, as on plain X11 or offscreen.
    bool asksCompositor;
};

} // namespace

TEST(DesktopSurfacePath, FollowsWhatTheSessionOffers)
{
    using enum DesktopSurfacePath;
    const Row rows[] = {
        {"X11", {{"DISPLAY", ":0"}}, false, windows, std::nullopt, false},
        {"sway",
         {{"WAYLAND_DISPLAY", "wayland-1"}, {"DISPLAY", ":1"}},
         true,
         layerShell,
         "xcb",
         true},
        {"sway, Qt asked for Wayland",
         {{"WAYLAND_DISPLAY", "wayland-1"}, {"DISPLAY", ":1"}, {"QT_QPA_PLATFORM", "wayland"}},
         true,
         layerShell,
         "xcb",
         true},
        {"sway without XWayland",
         {{"WAYLAND_DISPLAY", "wayland-1"}},
         true,
         layerShell,
         std::nullopt,
         true},
        {"GNOME",
         {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}},
         false,
         windows,
         "xcb",
         true},
        {"GNOME, Qt asked for Wayland",
         {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "wayland-egl"}},
         false,
         windows,
         "xcb",
         true},
        {"GNOME without XWayland",
         {{"WAYLAND_DISPLAY", "wayland-0"}},
         false,
         windows,
         std::nullopt,
         true},
        {"tests",
         {{"WAYLAND_DISPLAY", "wayland-1"}, {"QT_QPA_PLATFORM", "offscreen"}},
         true,
         windows,
         std::nullopt,
         false},
    };
    for (const Row& row : rows) {
        bool asked = false;
        // The probe is a callback, so setting a flag in it shows whether the chooser asked.
        const DesktopSurfaceChoice choice =
            chooseDesktopSurfaces(environmentOf(row.variables), [&row, &asked] {
                asked = true;
                return row.layerShell;
            });
        EXPECT_EQ(choice.path, row.path) << row.session;
        EXPECT_EQ(choice.qtPlatform, row.qtPlatform) << row.session;
        EXPECT_EQ(asked, row.asksCompositor) << row.session;
        // Only presence is checked; the wording is free to change.
        EXPECT_FALSE(choice.description.empty()) << row.session;
    }
}
