// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QRect>

class QWidget;

// What X11 window managers need to hear about a window that lives on the desktop rather than
// among the ordinary windows. Without an X11 connection (Wayland without XWayland, the offscreen
// platform) each is a no-op.
namespace X11Desktop {

// Before the window is mapped: below ordinary windows, on every workspace, out of the task bar,
// the pager and the window switcher. Managers drop these states when a window is withdrawn, so
// call it before each show.
void prepareDesktopWindow(QWidget& window);

// Once the window is mapped: the same asked again of the window manager by client messages,
// which some managers (KWin) only honour for a mapped window.
void requestDesktopStates(QWidget& window);

// Takes the pointer only inside the area (window coordinates), or everywhere without one.
// Reparenting managers give their frame the same input shape, as long as it is not empty: a
// window made wholly transparent for input leaves the clicks to its frame.
void setInputArea(QWidget& window, std::optional<QRect> area);

// Whether a compositing manager draws translucent windows; without one their clear pixels
// show black.
bool compositorRunning();

} // namespace X11Desktop
