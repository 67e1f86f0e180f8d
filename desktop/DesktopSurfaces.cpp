// SPDX-License-Identifier: MIT
#include "DesktopSurfaces.h"

#include "LayerShellDesktop.h"
#include "X11DesktopSurface.h"

std::unique_ptr<DesktopSurface> makeDesktopSurface(DesktopSurface::Options options,
                                                   QWidget* content)
{
    // A null result falls through to the X11 surface, which needs the same options and content;
    // the options are therefore moved only there.
    if (std::unique_ptr<DesktopSurface> layer = LayerShellDesktop::makeSurface(options, content)) {
        return layer;
    }
    return std::make_unique<X11DesktopSurface>(std::move(options), content);
}
