// SPDX-License-Identifier: MIT
#pragma once

#include "RadioMenuView.h"

#include <memory>

#include <QDBusConnection>
#include <QObject>

class QSystemTrayIcon;
class RadioPanels;
class StatusNotifierItem;

// The application's place in the desktop's tray: the radio icon with the reading menu and the
// song as its tooltip. A tray that speaks StatusNotifierItem shows our own item, also when it
// starts after the program; otherwise an XEmbed tray gets Qt's icon, which Qt docks once such a
// tray appears. A desktop with neither still has the main window and its menu bar.
class RadioTray : public QObject {
    Q_OBJECT

public:
    RadioTray(RadioPanels& panels, RadioMenuParts parts,
              QDBusConnection bus = QDBusConnection::sessionBus());
    ~RadioTray() override;

    RadioMenuView& menu() const { return *m_menu; }

    StatusNotifierItem& item() const { return *m_item; }

    // The XEmbed icon, while no StatusNotifierItem tray shows the item; null otherwise.
    QSystemTrayIcon* icon() const;

    // The tooltip as an XEmbed tray shows it.
    QString toolTip() const;

    // Where the menu opens for a click the tray reports at `where` on a screen of `screen`. A
    // Wayland compositor keeps its panels above the windows of XWayland programs, so there the
    // menu starts clear of the panel's band along the nearer edge rather than under it.
    static QPoint menuPlace(QPoint where, const QRect& screen, bool panelsAbove);

private:
    void follow();
    void chooseIcon();
    void popUp(QPoint where);

    RadioPanels& m_panels;
    std::unique_ptr<RadioMenuView> m_menu;
    StatusNotifierItem* m_item;
    // Made only while no StatusNotifierItem tray is there: Qt decides once per process whether
    // its icons use D-Bus, and one made then stays XEmbed, so it never doubles the item.
    QSystemTrayIcon* m_icon = nullptr;
};
