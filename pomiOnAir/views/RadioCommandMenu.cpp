// SPDX-License-Identifier: MIT
#include "RadioCommandMenu.h"

#include "RadioPanels.h"

#include <QKeySequence>
#include <QMenu>

QMenu* makeRadioCommandMenu(RadioPanels& panels, QWidget* parent)
{
    auto* menu = new QMenu("ラジオ", parent);
    menu->setObjectName("pomiOnAir.commands");
    menu->addAction("メイン画面を開く", &panels, &RadioPanels::openMainWindow);
    menu->addAction("デスクトップ表示を切り替え", &panels, &RadioPanels::toggleDesktopCard);
    QAction* refresh = menu->addAction("更新", &panels, [&panels] { panels.refresh(true); });
    refresh->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    return menu;
}
