// SPDX-License-Identifier: MIT
#pragma once

#include "Environment.h"
#include "InstanceRequest.h"
#include "RadioPanels.h"

#include <functional>
#include <memory>

#include <QObject>

// The program's views: the main window and desktop card that the model builds on first use,
// and whatever else lives beside the model for the whole run (the tray icon with its menu).
struct OnAirViews {
    PanelViews panels;
    // Called once, after the model exists and before the launch sequence; the result is kept
    // until the application ends.
    std::function<std::unique_ptr<QObject>(RadioPanels&)> makeCompanions;
};

// What the running application does for a request of a later launch (or of its own command
// line): a reopen or --open shows the main window, links are followed, --refresh is the manual
// refresh, --toggle-card the card toggle and --quit ends the event loop.
void performRequest(RadioPanels& panels, const InstanceRequest& request);

// The whole program: `pomiOnAir [--refresh] [--toggle-card] [--open] [--quit] [URL…]`. The
// first launch in a session runs the application; a later one hands its links (or a reopen,
// or its commands) to the running one and exits 0. Returns the exit code.
int runOnAir(int& argc, char** argv, const Environment& environment, const OnAirViews& views);
