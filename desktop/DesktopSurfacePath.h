// SPDX-License-Identifier: MIT
#pragma once

#include "Environment.h"

#include <functional>
#include <optional>
#include <string>

class Logger;

// How a program puts its surfaces on the desktop (the card, the widgets): as windows that the
// window manager is asked to keep below the others (X11, XWayland), or as surfaces on the
// bottom layer of a Wayland compositor that offers the layer shell.
enum class DesktopSurfacePath { windows, layerShell };

struct DesktopSurfaceChoice {
    DesktopSurfacePath path = DesktopSurfacePath::windows;
    // The Qt platform the program must run on; nothing leaves Qt's own choice.
    std::optional<std::string> qtPlatform;
    // One line for the log: what was chosen and why.
    std::string description;
};

// The choice for a session. `layerShellOffered` asks the session's Wayland compositor and is
// called only when there is one. Wayland windows cannot place themselves or stay below others,
// so wherever XWayland is there Qt runs on it, also when the session asks for Wayland.
DesktopSurfaceChoice chooseDesktopSurfaces(const Environment& environment,
                                           const std::function<bool()>& layerShellOffered);

// Makes the choice for this process before its Qt application exists: asks the compositor, sets
// Qt's platform, turns the layer shell on when chosen, and logs the choice.
void settleDesktopSurfaces(const Environment& environment, const Logger& logger);
