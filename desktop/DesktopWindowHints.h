#pragma once

class QWidget;

// Asks the X11 window manager to keep the top-level widget below ordinary windows, on every
// workspace, and out of the task bar and pager. Call after the native window exists and before
// it is first shown; does nothing on other platforms, whose window flags must do.
void applyDesktopWindowHints(QWidget& window);
