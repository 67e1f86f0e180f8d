#include "RadioTray.h"

#include "AppIcon.h"
#include "RadioMenuView.h"

#include <QCursor>
#include <QSystemTrayIcon>

RadioTray::RadioTray(RadioPanels& panels, std::function<void()> quit, SongExtras* extras)
    : m_menu(std::make_unique<RadioMenuView>(panels, std::move(quit), extras))
    , m_icon(new QSystemTrayIcon(appIcon(), this))
{
    m_icon->setToolTip("pomiOnAir");
    m_icon->setContextMenu(m_menu.get());
    // A left click opens the same menu, as a menu-bar item does.
    connect(m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) {
                    m_menu->popup(QCursor::pos());
                }
            });
    // Without a tray yet, Qt watches for one and docks the icon when it comes.
    m_icon->show();
}

RadioTray::~RadioTray() = default;
