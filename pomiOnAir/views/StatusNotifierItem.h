// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QString>

class QDBusServiceWatcher;
class StatusNotifierItemAdaptor;

// The application's item for trays that speak the StatusNotifierItem protocol on D-Bus rather
// than XEmbed (waybar, swaybar, Plasma, GNOME's extension). It registers with the watcher at
// start and again whenever a watcher appears later: a panel that starts after the program, as at
// login, or that is restarted. The item has no exported menu; a click asks the program to open
// its own, at the place the tray names.
class StatusNotifierItem : public QObject {
    Q_OBJECT

public:
    static inline const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

    // Whether a tray shows the item: a watcher is on the bus and a tray has told it that it
    // hosts items. Unknown from a watcher's arrival until it answers.
    enum class Host { absent, unknown, present };

    StatusNotifierItem(QDBusConnection bus, const QIcon& icon, QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    Host host() const { return m_host; }

    QString serviceName() const { return m_serviceName; }

    // The hover text: a plain first line, and the lines below it.
    void setToolTip(const QString& title, const QString& description);

Q_SIGNALS:
    void hostChanged();
    // A click on the item; `where` is where the tray says it was, or null when it does not say.
    void activated(QPoint where);

private Q_SLOTS:
    void askForHost();
    void hostRegistered();

private:
    friend class StatusNotifierItemAdaptor;

    void watcherAppeared();
    void setHost(Host host);

    QDBusConnection m_bus;
    QString m_serviceName;
    QIcon m_icon;
    QString m_toolTipTitle;
    QString m_toolTipDescription;
    StatusNotifierItemAdaptor* m_adaptor;
    QDBusServiceWatcher* m_watcher;
    Host m_host = Host::absent;
};
