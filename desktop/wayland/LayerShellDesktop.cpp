// SPDX-License-Identifier: MIT
#include "LayerShellDesktop.h"

#include "LayerDesktopSurface.h"
#include "WaylandDisplay.h"

#include <QtGlobal>

namespace {

struct State {
    bool enabled = false;
    bool opened = false;
    // Kept to the end of the process, past the surfaces that use it; the socket closes with the
    // process.
    WaylandDisplay* display = nullptr;
};

State& state()
{
    static State instance;
    return instance;
}

} // namespace

void LayerShellDesktop::enable()
{
    state().enabled = true;
}

std::unique_ptr<DesktopSurface>
LayerShellDesktop::makeSurface(const DesktopSurface::Options& options, QWidget* content)
{
    State& current = state();
    if (!current.enabled) {
        return nullptr;
    }
    if (!current.opened) {
        current.opened = true;
        current.display = WaylandDisplay::open().release();
        if (current.display == nullptr) {
            qWarning("The Wayland compositor that offered the layer shell cannot be reached; "
                     "desktop surfaces are windows");
        }
    }
    if (current.display == nullptr) {
        return nullptr;
    }
    return std::make_unique<LayerDesktopSurface>(*current.display, options, content);
}
