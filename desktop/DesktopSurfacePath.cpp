// SPDX-License-Identifier: MIT
#include "DesktopSurfacePath.h"

#include "LayerShellDesktop.h"
#include "Logger.h"
#include "WaylandDisplay.h"

#include <QtGlobal>

namespace {

bool startsWith(const std::string& text, std::string_view prefix)
{
    // compare() clamps the length to the text, so a text shorter than the prefix compares unequal
    // instead of reading past its end.
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

DesktopSurfaceChoice chooseDesktopSurfaces(const Environment& environment,
                                           const std::function<bool()>& layerShellOffered)
{
    const std::optional<std::string> platform = environment("QT_QPA_PLATFORM");
    // Any other platform named by the user, such as offscreen, ends the choice here and stays in
    // force. "xcb" has to match exactly, while "wayland-egl" passes as a Wayland platform and goes
    // on to the checks below.
    if (platform && *platform != "xcb" && !startsWith(*platform, "wayland")) {
        return {DesktopSurfacePath::windows, std::nullopt,
                "desktop surfaces: Qt windows on the " + *platform + " platform"};
    }
    const std::optional<std::string> wayland = environment("WAYLAND_DISPLAY");
    if (!wayland) {
        return {DesktopSurfacePath::windows, std::nullopt,
                "desktop surfaces: X11 windows kept below the others"};
    }
    const bool xwayland = environment("DISPLAY").has_value();
    // With WAYLAND_DISPLAY=wayland-0 and DISPLAY=:0 this is "xcb", whichever path is chosen below;
    // without DISPLAY it stays empty and the variable is left as found.
    const std::optional<std::string> qtPlatform =
        xwayland ? std::optional<std::string>("xcb") : std::nullopt;
    // Asked last, since the answers above need no question to the compositor.
    if (layerShellOffered()) {
        return {DesktopSurfacePath::layerShell, qtPlatform,
                "desktop surfaces: layer surfaces on the bottom layer of " + *wayland +
                    (xwayland ? "; the other windows through XWayland"
                              : "; the other windows on Wayland, without XWayland")};
    }
    if (xwayland) {
        return {DesktopSurfacePath::windows, qtPlatform,
                "desktop surfaces: X11 windows through XWayland kept below the others; " +
                    *wayland + " offers no layer shell"};
    }
    return {DesktopSurfacePath::windows, std::nullopt,
            "desktop surfaces: Wayland windows placed by the compositor; " + *wayland +
                " offers no layer shell and there is no XWayland"};
}

void settleDesktopSurfaces(const Environment& environment, const Logger& logger)
{
    const DesktopSurfaceChoice choice =
        chooseDesktopSurfaces(environment, [] { return WaylandDisplay::offersLayerShell(); });
    // Qt reads this variable when the application object is constructed, so a later change would
    // have no effect.
    if (choice.qtPlatform) {
        qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(*choice.qtPlatform));
    }
    if (choice.path == DesktopSurfacePath::layerShell) {
        LayerShellDesktop::enable();
    }
    logger.log(choice.description);
}
