#include "RadioTray.h"

#include "PanelsHarness.h"
#include "StatusNotifierItem.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTest>

namespace {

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

// The panel's side: a watcher that records each item registered with it.
class FakeWatcher final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QStringLiteral("RegisterStatusNotifierItem")) {
            return false;
        }
        registered.push_back(message.arguments().value(0).toString());
        connection.send(message.createReply());
        return true;
    }

    QStringList registered;
};

QDBusMessage itemCall(const StatusNotifierItem& item, const QString& interface,
                      const QString& member, const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        item.serviceName(), QStringLiteral("/StatusNotifierItem"), interface, member);
    call.setArguments(arguments);
    return call;
}

// Both ends of each call live in this thread: a call waits with the event loop running.
// The tooltip's title and description as a tray reads them: (icon name, pixmaps, title, text).
std::pair<QString, QString> readToolTip(QDBusConnection& bus, const StatusNotifierItem& item)
{
    const QDBusMessage reply = bus.call(
        itemCall(item, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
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

} // namespace

// The usual race at login: the panel's watcher comes after the program. The item registers
// when it appears, and again when a restarted panel brings it back; in between, and before,
// the XEmbed icon stands in. A click on the item opens the menu where the tray says.
TEST(RadioTray, RegistersWithAWatcherThatComesLater)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    PanelsHarness harness;
    const auto panels = harness.make();
    panels->refresh(false);
    harness.finishFetches();

    RadioTray tray(*panels, RadioMenuParts{}, bus.connect(QStringLiteral("application")));
    ASSERT_NE(tray.icon(), nullptr);
    EXPECT_TRUE(tray.toolTip().contains(QStringLiteral("Song / Artist")));
    EXPECT_TRUE(tray.toolTip().contains(QStringLiteral("J-WAVE")));

    QDBusConnection panel = bus.connect(QStringLiteral("panel"));
    FakeWatcher watcher;
    ASSERT_TRUE(panel.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), &watcher));
    ASSERT_TRUE(panel.registerService(StatusNotifierItem::watcherService));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.registered.isEmpty(); }, 5000));
    EXPECT_EQ(watcher.registered, QStringList{tray.item().serviceName()});
    EXPECT_EQ(tray.icon(), nullptr);

    const auto [title, description] = readToolTip(panel, tray.item());
    EXPECT_EQ(title, QStringLiteral("Song / Artist"));
    EXPECT_EQ(description, QStringLiteral("J-WAVE · 12:00 JST · 最新掲載曲"));

    panel.call(itemCall(tray.item(), QStringLiteral("org.kde.StatusNotifierItem"),
                        QStringLiteral("Activate"), {40, 50}),
               QDBus::BlockWithGui);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tray.menu().isVisible(); }, 5000));
    EXPECT_EQ(tray.menu().pos(), QPoint(40, 50));
    tray.menu().hide();

    // The panel restarts.
    ASSERT_TRUE(panel.unregisterService(StatusNotifierItem::watcherService));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tray.icon() != nullptr; }, 5000));
    ASSERT_TRUE(panel.registerService(StatusNotifierItem::watcherService));
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.registered.size() == 2; }, 5000));
    EXPECT_EQ(tray.icon(), nullptr);
}
