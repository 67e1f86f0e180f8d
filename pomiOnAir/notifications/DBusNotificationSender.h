// SPDX-License-Identifier: MIT
#pragma once

#include "SongNotifier.h"

#include <QDBusConnection>
#include <QObject>

// Sends through the freedesktop notification service (org.freedesktop.Notifications) on the
// given bus, the session bus in the application. Each notification replaces the one this sender
// sent before it, so a day of radio leaves one notification, not hundreds. Calls never wait for
// the service: one that is missing or slow costs the notification only. A notification with an
// activation offers the service's default action, and a click on it runs the activation.
class DBusNotificationSender final
    : public QObject
    , public NotificationSender {
    Q_OBJECT

public:
    explicit DBusNotificationSender(QDBusConnection bus);

    void send(const SongNotification& notification) override;

    // The service's id of the last notification it confirmed; 0 before the first.
    uint lastNotificationId() const { return m_lastId; }

private Q_SLOTS:
    void actionInvoked(uint id, const QString& action);

private:
    QDBusConnection m_bus;
    uint m_lastId = 0;
    // The last notification's activation, once the service has named its id.
    std::function<void()> m_activated;
    // Owns the calls in flight, so that a reply arriving after the sender is gone is dropped.
    QObject m_calls;
};
