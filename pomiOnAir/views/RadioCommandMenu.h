// SPDX-License-Identifier: MIT
#pragma once

class QMenu;
class QWidget;
class RadioPanels;

// The "ラジオ" menu of the main window's menu bar: open the main window, toggle the desktop card
// and refresh (Ctrl+R). Its items are never disabled; the model drops a refresh it cannot take.
QMenu* makeRadioCommandMenu(RadioPanels& panels, QWidget* parent);
