#pragma once

class QWidget;

// What X11 window managers need to hear about a window that lives on the desktop rather than
// among the ordinary windows. Without an X11 connection (Wayland without XWayland, the offscreen
// platform) each is a no-op.
namespace X11Desktop {

// Below ordinary windows, on every workspace, out of the task bar and the pager. Call before
// each show: managers drop these states when a window is hidden.
void keepOnDesktop(QWidget& window);

// Asks compositors that draw shadows under windows to leave this one without.
void dropShadow(QWidget& window);

// Whether a compositing manager draws translucent windows; without one their clear pixels
// show black.
bool compositorRunning();

} // namespace X11Desktop
