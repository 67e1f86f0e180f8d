// SPDX-License-Identifier: MIT
#include "DBusNotificationSender.h"

#include "BundleInfo.h"
#include "QtText.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

// The notification service reads the body as a little markup on most desktops.
QString markupEscaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// The "image-data" hint: width, height, row stride, alpha, bits per sample, channels, bytes.
QDBusArgument imageData(const QImage& image)
{
    // Fixes the byte order to red, green, blue, alpha whatever format the cover was decoded to.
    // The alpha flag, 8 bits and 4 channels sent below are true only of this format.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    QDBusArgument argument;
    argument.beginStructure();
    // The order and types of these fields are the hint's D-Bus signature, so they must not be
    // rearranged. A 100 × 50 cover goes out with a stride of 400 and 20000 bytes. QByteArray
    // copies the pixels, so the argument does not depend on the local image.
    argument << rgba.width() << rgba.height() << static_cast<int>(rgba.bytesPerLine()) << true << 8
             << 4
             << QByteArray(reinterpret_cast<const char*>(rgba.constBits()),
                           static_cast<qsizetype>(rgba.sizeInBytes()));
    argument.endStructure();
    return argument;
}

} // namespace

DBusNotificationSender::DBusNotificationSender(QDBusConnection bus)
    : m_bus(std::move(bus))
{
    // The slot is found by its text signature at run time, so renaming it or changing its
    // parameters breaks the connection without a compile error.
    m_bus.connect("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                  "org.freedesktop.Notifications", "ActionInvoked", this,
                  SLOT(actionInvoked(uint, QString)));
}

void DBusNotificationSender::actionInvoked(uint id, const QString& action)
{
    // The service can signal actions on other notifications too, so the id is what ties a click to
    // this sender's last one.
    if (id == m_lastId && action == QLatin1String("default") && m_activated) {
        m_activated();
    }
}

void DBusNotificationSender::send(const SongNotification& notification)
{
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.Notifications",
                                                       "/org/freedesktop/Notifications",
                                                       "org.freedesktop.Notifications", "Notify");
    // The desktop entry and the icon are named after the application's identifier.
    const QString identifier = qText(applicationIdentifier);
    QVariantMap hints{{"desktop-entry", identifier}, {"category", QStringLiteral("x-pomi.song")}};
    if (!notification.image.isNull()) {
        hints.insert("image-data", QVariant::fromValue(imageData(notification.image)));
    }
    // Actions go as pairs of key and label. The key "default" is the one actionInvoked() compares
    // with.
    const QStringList actions = notification.activated
                                    ? QStringList{QStringLiteral("default"), QStringLiteral("開く")}
                                    : QStringList();
    // The arguments follow Notify's fixed order: name, id to replace, icon, summary, body,
    // actions, hints, timeout. An id of 0 replaces nothing, and -1 leaves the timeout to the
    // service. Only the body is escaped, because the summary is plain text.
    call << QStringLiteral("pomiOnAir") << m_lastId << identifier << notification.summary
         << markupEscaped(notification.body) << actions << hints << -1;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), &m_calls);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &m_calls,
                     [this, watcher, activated = notification.activated] {
                         const QDBusPendingReply<uint> reply = *watcher;
                         // The id and its activation change together, so a click never runs the
                         // activation of another notification. An error reply leaves both as they
                         // were.
                         if (reply.isValid()) {
                             m_lastId = reply.value();
                             m_activated = activated;
                         }
                         // Deleted later because this code runs inside the watcher's own signal.
                         watcher->deleteLater();
                     });
}
