// SPDX-License-Identifier: MIT
#include "LoginItemAction.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>

// Both functions tie a Qt control to one shared LoginItem: a click writes the new state with
// setEnabled, then the control is set again from isEnabled, so it shows what the item reports and
// not merely what was clicked.
QAction* makeLoginItemAction(std::shared_ptr<const LoginItem> item, QMenu* menu)
{
    auto* action = new QAction(loginItemText, menu);
    action->setCheckable(true);
    action->setChecked(item->isEnabled());
    QObject::connect(menu, &QMenu::aboutToShow, action,
                     [action, item] { action->setChecked(item->isEnabled()); });
    QObject::connect(action, &QAction::triggered, action, [action, item](bool on) {
        item->setEnabled(on);
        action->setChecked(item->isEnabled());
    });
    return action;
}

QCheckBox* makeLoginItemCheckBox(std::shared_ptr<const LoginItem> item, QWidget* parent)
{
    auto* box = new QCheckBox(loginItemText, parent);
    box->setChecked(item->isEnabled());
    // clicked, unlike toggled, is not emitted by setChecked, so the correction inside the handler
    // does not run it again.
    QObject::connect(box, &QCheckBox::clicked, box, [box, item](bool on) {
        item->setEnabled(on);
        box->setChecked(item->isEnabled());
    });
    return box;
}
