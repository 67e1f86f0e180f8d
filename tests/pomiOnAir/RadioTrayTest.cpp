// SPDX-License-Identifier: MIT
#include "RadioTray.h"

#include "PanelsHarness.h"
#include "PrivateSessionBus.h"
#include "StatusNotifierItem.h"

#include <gtest/gtest.h>

#include <QSystemTrayIcon>
#include <QTest>

// The usual race at login: the panel's watcher comes after the program. The item registers
// when it appears, and again when a restarted panel brings it back; until a tray hosts items,
// and while the panel is away, the XEmbed icon stands in. A click on the item opens the menu where
// the tray says.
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

    // A watcher comes, but no tray hosts items yet: the XEmbed icon stays.
    QDBusConnection panel = bus.connect(QStringLiteral("panel"));
    FakeWatcher watcher;
    watcher.hosting = false;
    ASSERT_TRUE(panel.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), &watcher));
    ASSERT_TRUE(panel.registerService(StatusNotifierItem::watcherService));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !watcher.registered.isEmpty() &&
                   tray.item().host() == StatusNotifierItem::Host::absent;
        },
        5000));
    EXPECT_EQ(watcher.registered, QStringList{tray.item().serviceName()});
    EXPECT_NE(tray.icon(), nullptr);

    watcher.startHosting(panel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tray.icon() == nullptr; }, 5000));

    const auto [title, description] = readToolTip(panel, tray.item().serviceName());
    EXPECT_EQ(title, QStringLiteral("Song / Artist"));
    EXPECT_EQ(description, QStringLiteral("J-WAVE · 12:00 JST · 最新掲載曲"));

    panel.call(itemCall(tray.item().serviceName(), QStringLiteral("org.kde.StatusNotifierItem"),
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
    EXPECT_TRUE(QTest::qWaitFor([&] { return tray.icon() == nullptr; }, 5000));
}

TEST(RadioTray, MenuOpensClearOfAPanelThatStaysAbove)
{
    const QRect screen(0, 0, 1280, 720);

    const struct {
        QPoint where;
        bool panelsAbove;
        QPoint place;
    } rows[] = {
        {{1266, 14}, true, {1266, 48}},
        {{1266, 710}, true, {1266, 671}},
        {{600, 300}, true, {600, 300}},
        {{1266, 14}, false, {1266, 14}},
    };

    for (const auto& row : rows) {
        EXPECT_EQ(RadioTray::menuPlace(row.where, screen, row.panelsAbove), row.place)
            << row.where.x() << "," << row.where.y();
    }
}
