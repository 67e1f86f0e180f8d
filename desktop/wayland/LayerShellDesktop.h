// SPDX-License-Identifier: MIT
#pragma once

#include "DesktopSurface.h"

#include <memory>

class QWidget;

// The layer shell for this process's desktop surfaces, once the start-up choice has picked it:
// one Wayland connection beside Qt's, opened when the first surface is made.
namespace LayerShellDesktop {

// From now on desktop surfaces are layer surfaces.
void enable();

// A layer surface with the content, when the process uses the layer shell and its compositor
// can be reached; nothing otherwise, and the content stays the caller's.
std::unique_ptr<DesktopSurface> makeSurface(const DesktopSurface::Options& options,
                                            QWidget* content);

} // namespace LayerShellDesktop
