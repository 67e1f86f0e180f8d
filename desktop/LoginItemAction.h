// SPDX-License-Identifier: MIT
#pragma once

#include "LoginItem.h"

#include <memory>

#include <QString>

class QAction;
class QCheckBox;
class QMenu;
class QWidget;

// The user's switch for starting a program at login, in a menu or a window.
inline const QString loginItemText = QStringLiteral("ログイン時に起動");

// A checkable action that turns the item on or off, and shows the item's state each time
// `menu` opens (the desktop's settings may change it meanwhile). A change that cannot be written
// leaves the check as the item is.
QAction* makeLoginItemAction(std::shared_ptr<const LoginItem> item, QMenu* menu);

// The same switch as a check box of `parent`.
QCheckBox* makeLoginItemCheckBox(std::shared_ptr<const LoginItem> item, QWidget* parent);
