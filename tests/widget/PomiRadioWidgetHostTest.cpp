// SPDX-License-Identifier: MIT
#include "BundleInfo.h"
#include "FakeTransport.h"
#include "Fixtures.h"
#include "MemoryDefaultsStore.h"
#include "MemoryLogSink.h"
#include "PomiRadioWidget.h"
#include "RadioCardWidget.h"
#include "RecordingLinkOpener.h"
#include "SqliteWidgetStore.h"
#include "StationPages.h"
#include "TemporaryDirectory.h"
#include "TestEnvironment.h"
#include "WidgetEditDialog.h"
#include "WidgetFrame.h"
#include "WidgetHost.h"
#include "WidgetWindow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTest>

namespace {

using testing::Contains;
using testing::ElementsAre;

// The widget in the real host, off screen, with the system clock and a store of its own; every
// station's sample page is served by a fake transport.
class PomiRadioWidgetHostTest : public testing::Test {
protected:
    TemporaryDirectory directory;
    RadioSettings settings{.jWaveHost = "radio.test",
                           .tokyoFMHost = "tokyo.radio.test",
                           .interFMHost = "inter.radio.test",
                           .coverImageHost = "covers.test"};
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    Variables environment;
    std::shared_ptr<const RadioServices> services =
        std::make_shared<const RadioServices>(RadioServices{
            .settings = settings,
            .transport = transport,
            .defaults = std::make_shared<MemoryDefaultsStore>(),
            .environment = environmentViewing(environment),
        });
    std::shared_ptr<MemoryLogSink> sink = std::make_shared<MemoryLogSink>();
    RecordingLinkOpener links;

    PomiRadioWidgetHostTest()
    {
        for (RadioStation station : RadioStations::allCases) {
            const std::string url = settings.pageURL(station);
            transport->answer(
                url, okResponse(url, readFixture(std::string(rawValue(station)) + "-page.html")));
        }
    }

    std::unique_ptr<WidgetHost> makeHost()
    {
        const Logger hostLog(std::string(widgetIdentifier), "WidgetHost", sink);
        auto store = SqliteWidgetStore::open(directory.path() / "widgets.sqlite3", hostLog);
        EXPECT_TRUE(store) << store.error();
        return std::make_unique<WidgetHost>(
            PomiRadioWidget::declaration(
                services, Logger(std::string(widgetIdentifier), "RadioTimeline", sink)),
            WidgetHostServices{std::move(*store), systemWidgetClock(), links, hostLog});
    }

    // The card a placed widget shows, once it shows a live reading of the station.
    static bool showsLive(WidgetHost& host, const std::string& id, RadioStation station)
    {
        WidgetWindow* window = host.window(id);
        if (window == nullptr) {
            return false;
        }
        const auto* card = window->frame().findChild<RadioCardWidget*>();
        return card != nullptr && card->card().station == station &&
               card->card().reading.status == RadioStatus::live;
    }

    static bool waitUntil(const std::function<bool()>& condition)
    {
        return QTest::qWaitFor(condition, 10000);
    }
};

TEST_F(PomiRadioWidgetHostTest, PlacedWidgetShowsItsStationAndFollowsTheEditor)
{
    auto host = makeHost();
    host->start();
    ASSERT_NE(host->gallery(), nullptr) << "nothing placed yet: the gallery opens";

    const std::string id = host->place(WidgetFamily::systemSmall);
    ASSERT_TRUE(waitUntil([&] { return showsLive(*host, id, RadioStation::jWave); }));
    EXPECT_EQ(host->window(id)->frame().findChild<RadioCardWidget*>()->card().reading.track->title,
              StationPages::jWaveTrack.title);
    EXPECT_THAT(sink->messages(), Contains("Configured station ID: unset"));

    host->edit(id);
    ASSERT_NE(host->editDialog(), nullptr);
    EXPECT_EQ(host->editDialog()->windowTitle(), "放送局を選ぶ");
    QListWidget& list = host->editDialog()->list();
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(2)->text(), "interfm 89.7 FM");
    EXPECT_EQ(list.currentItem()->text(), "J-WAVE 81.3 FM");
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualItemRect(list.item(2)).center());
    ASSERT_TRUE(waitUntil([&] { return showsLive(*host, id, RadioStation::interFM); }));
    EXPECT_THAT(sink->messages(), Contains("Configured station ID: interFM"));

    host->openLink(id);
    EXPECT_THAT(links.opened, ElementsAre(QUrl("pomionair://station/interFM")));

    // A new process finds the widget where it was, on its station.
    host.reset();
    auto restarted = makeHost();
    restarted->start();
    EXPECT_EQ(restarted->gallery(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return showsLive(*restarted, id, RadioStation::interFM); }));
}

} // namespace
