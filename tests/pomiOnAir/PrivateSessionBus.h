// SPDX-License-Identifier: MIT
#pragma once

#include "TemporaryDirectory.h"

#include <utility>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStringList>

// A session bus of the test's own, so that no desktop's tray sees the test's items.
class PrivateBus {
public:
    PrivateBus()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1"),
                        QStringLiteral("--address=unix:dir=") +
                            QString::fromStdString(m_folder.path().string())});
        if (m_daemon.waitForStarted() && m_daemon.waitForReadyRead(10000)) {
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        }
    }

    ~PrivateBus()
    {
        for (const QString& name : m_names) {
            QDBusConnection::disconnectFromBus(name);
        }
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }

    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool isRunning() const { return !m_address.isEmpty(); }

    const QString& address() const { return m_address; }

    QDBusConnection connect(const QString& name)
    {
        m_names.push_back(name);
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    TemporaryDirectory m_folder;
    QProcess m_daemon;
    QString m_address;
    QStringList m_names;
};

// The panel's side: a watcher that records each item registered with it, and says whether a
// tray hosts items.
class FakeWatcher final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() == QStringLiteral("RegisterStatusNotifierItem")) {
            registered.push_back(message.arguments().value(0).toString());
            connection.send(message.createReply());
            return true;
        }
        if (message.member() == QStringLiteral("Get") &&
            message.arguments().value(1).toString() ==
                QStringLiteral("IsStatusNotifierHostRegistered")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(hosting))));
            return true;
        }
        return false;
    }

    // A tray starts hosting items, as it tells the watcher, which tells the items.
    void startHosting(QDBusConnection& connection)
    {
        hosting = true;
        connection.send(QDBusMessage::createSignal(QStringLiteral("/StatusNotifierWatcher"),
                                                   QStringLiteral("org.kde.StatusNotifierWatcher"),
                                                   QStringLiteral("StatusNotifierHostRegistered")));
    }

    QStringList registered;
    bool hosting = true;
};

// A status notifier item's side, as a tray reaches it.
inline QDBusMessage itemCall(const QString& service, const QString& interface,
                             const QString& member, const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, QStringLiteral("/StatusNotifierItem"), interface, member);
    call.setArguments(arguments);
    return call;
}

// Both ends of each call live in this thread: a call waits with the event loop running.
// The tooltip's title and description as a tray reads them: (icon name, pixmaps, title, text).
inline std::pair<QString, QString> readToolTip(QDBusConnection& bus, const QString& service)
{
    const QDBusMessage reply = bus.call(
        itemCall(service, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                 {QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("ToolTip")}),
        QDBus::BlockWithGui);
    const auto argument =
        reply.arguments().value(0).value<QDBusVariant>().variant().value<QDBusArgument>();
    QString iconName;
    QString title;
    QString description;
    argument.beginStructure();
    argument >> iconName;
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray pixels;
        argument.beginStructure();
        argument >> width >> height >> pixels;
        argument.endStructure();
    }
    argument.endArray();
    argument >> title >> description;
    argument.endStructure();
    return {title, description};
}
