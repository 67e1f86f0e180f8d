// SPDX-License-Identifier: MIT
#pragma once

#include "RadioMenuView.h"

#include <QMainWindow>

class RadioMainView;
class RadioPanels;

// The single main window: the main view under the "ラジオ" menu and the tray menu's own, as large
// as its content and no larger, centred once when it is built. Closing it only hides it. The
// menu bar offers all the tray does, for desktops without a tray.
class RadioMainWindow : public QMainWindow {
    Q_OBJECT

public:
    RadioMainWindow(RadioPanels& panels, RadioMenuParts parts);

    RadioMenuView& trayMenu() const { return *m_trayMenu; }

    RadioMainView& view() const { return *m_view; }

private:
    RadioMainView* m_view;
    RadioMenuView* m_trayMenu;
};
