// SPDX-License-Identifier: MIT
#include "RadioTray.h"

#include "DesktopApplication.h"
#include "QtText.h"
#include "RadioPanels.h"
#include "StatusNotifierItem.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>

RadioTray::RadioTray(RadioPanels& panels, RadioMenuParts parts, QDBusConnection bus)
    : m_panels(panels)
    , m_menu(std::make_unique<RadioMenuView>(panels, std::move(parts)))
    , m_item(new StatusNotifierItem(std::move(bus), programIcon(), this))
{
    connect(m_item, &StatusNotifierItem::activated, this, &RadioTray::popUp);
    connect(m_item, &StatusNotifierItem::hostChanged, this, &RadioTray::chooseIcon);
    connect(&m_panels, &RadioPanels::changed, this, &RadioTray::follow);
    chooseIcon();
    follow();
}

RadioTray::~RadioTray() = default;

QSystemTrayIcon* RadioTray::icon() const
{
    return m_icon != nullptr && m_icon->isVisible() ? m_icon : nullptr;
}

QString RadioTray::toolTip() const
{
    return m_icon != nullptr ? m_icon->toolTip() : QString();
}

void RadioTray::chooseIcon()
{
    switch (m_item->host()) {
    case StatusNotifierItem::Host::present:
        if (m_icon != nullptr) {
            m_icon->hide();
        }
        return;
    case StatusNotifierItem::Host::unknown:
        // Not the moment for a first icon: Qt would ask the watcher, and keep its answer.
        return;
    case StatusNotifierItem::Host::absent:
        break;
    }
    if (m_icon == nullptr) {
        m_icon = new QSystemTrayIcon(programIcon(), this);
        m_icon->setContextMenu(m_menu.get());
        // A left click opens the same menu, as a menu-bar item does.
        connect(m_icon, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger) {
                        popUp({});
                    }
                });
        follow();
    }
    // Without a tray yet, Qt watches for one and docks the icon when it comes.
    m_icon->show();
}

void RadioTray::follow()
{
    const QString text = qText(RadioMenuContent::toolTip(m_panels.reading(), m_panels.station()));
    const qsizetype lineEnd = text.indexOf(u'\n');
    const QString title = lineEnd < 0 ? text : text.left(lineEnd);
    const QString rest = lineEnd < 0 ? QString() : text.mid(lineEnd + 1);
    // Trays read the description as markup, and a tooltip that looks like markup as such.
    m_item->setToolTip(title, rest.toHtmlEscaped());
    if (m_icon != nullptr) {
        m_icon->setToolTip(QStringLiteral("<p style=\"white-space:pre\">%1</p>")
                               .arg(text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"))));
    }
}

QPoint RadioTray::menuPlace(QPoint where, const QRect& screen, bool panelsAbove)
{
    // As tall as the panels people run: waybar's 30 points, Plasma's 44.
    constexpr int panelBand = 48;
    if (!panelsAbove || screen.height() < 4 * panelBand) {
        return where;
    }
    if (where.y() < screen.top() + panelBand) {
        where.setY(screen.top() + panelBand);
    } else if (where.y() > screen.bottom() - panelBand) {
        // The menu opens above a point it could not open below.
        where.setY(screen.bottom() - panelBand);
    }
    return where;
}

void RadioTray::popUp(QPoint where)
{
    if (where.isNull()) {
        m_menu->popup(QCursor::pos());
        return;
    }
    const QScreen* screen = QGuiApplication::screenAt(where);
    m_menu->popup(screen == nullptr ? where
                                    : menuPlace(where, screen->geometry(),
                                                qEnvironmentVariableIsSet("WAYLAND_DISPLAY")));
}
