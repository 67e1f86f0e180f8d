#pragma once

#include "SongNotifier.h"

#include <QDBusConnection>
#include <QObject>

// Sends through the freedesktop notification service (org.freedesktop.Notifications) on the
// given bus, the session bus in the application. Each song's notification replaces the one
// before it, so a day of radio leaves one notification, not hundreds. Calls never wait for the
// service: one that is missing or slow costs the notification only.
class DBusNotificationSender final : public NotificationSender {
public:
    explicit DBusNotificationSender(QDBusConnection bus);

    void send(const SongNotification& notification) override;

    // The service's id of the last notification it confirmed; 0 before the first.
    uint lastNotificationId() const { return m_lastId; }

private:
    QDBusConnection m_bus;
    uint m_lastId = 0;
    // Owns the calls in flight, so that a reply arriving after the sender is gone is dropped.
    QObject m_calls;
};
