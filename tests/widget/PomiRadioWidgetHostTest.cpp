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

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <iterator>
#include <mutex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPointer>
#include <QTest>

namespace {

using namespace std::chrono_literals;
using testing::Contains;
using testing::ElementsAre;

// The widget in the real host, off screen, with the system clock and a store of its own; every
// station's sample page is served by a fake transport.
class PomiRadioWidgetHostTest : public testing::Test {
protected:
    // Holds the widget database. The hosts are locals of the tests, so they are gone before the
    // fixture removes the folder.
    TemporaryDirectory directory;
    RadioSettings settings{.jWaveHost = "radio.test",
                           .tokyoFMHost = "tokyo.radio.test",
                           .interFMHost = "inter.radio.test",
                           .coverImageHost = "covers.test"};
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    // Left empty by these tests. The environment in `services` keeps a pointer to this map, so the
    // map is declared first and destroyed later.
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
        // Gives each station a good answer up front, from a fixture named after its raw value,
        // such as tokyoFM-page.html. A test may replace an answer afterwards.
        for (RadioStation station : RadioStations::allCases) {
            const std::string url = settings.pageURL(station);
            transport->answer(
                url, okResponse(url, readFixture(std::string(rawValue(station)) + "-page.html")));
        }
    }

    // Each call opens the same database file, so a second host finds what the first one saved.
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
        // A missing window or card counts as not live yet, so this can be polled from the moment a
        // widget is placed.
        WidgetWindow* window = host.window(id);
        if (window == nullptr) {
            return false;
        }
        // Looked up anew at each call, because a refresh may replace the card.
        const auto* card = window->frame().findChild<RadioCardWidget*>();
        return card != nullptr && card->card().station == station &&
               card->card().reading.status == RadioStatus::live;
    }

    // Runs the event loop while it waits, so the host can go on working on this thread. Gives
    // false if the condition does not hold within 10 seconds.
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
    // No station has been chosen yet, so this also pins J-WAVE as the default.
    ASSERT_TRUE(waitUntil([&] { return showsLive(*host, id, RadioStation::jWave); }));
    EXPECT_EQ(host->window(id)->frame().findChild<RadioCardWidget*>()->card().reading.track->title,
              StationPages::jWaveTrack.title);
    EXPECT_THAT(sink->messages(), Contains("Configured station ID: unset"));

    host->edit(id);
    ASSERT_NE(host->editDialog(), nullptr);
    EXPECT_EQ(host->editDialog()->windowTitle(), "放送局を選ぶ");
    QListWidget& list = host->editDialog()->list();
    // An ASSERT, because item 2 is used below.
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(2)->text(), "interfm 89.7 FM");
    EXPECT_EQ(list.currentItem()->text(), "J-WAVE 81.3 FM");
    // A list receives its mouse events on the viewport, and visualItemRect is in viewport
    // coordinates. The click alone must apply the choice; no button is pressed afterwards.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualItemRect(list.item(2)).center());
    ASSERT_TRUE(waitUntil([&] { return showsLive(*host, id, RadioStation::interFM); }));
    EXPECT_THAT(sink->messages(), Contains("Configured station ID: interFM"));

    host->openLink(id);
    EXPECT_THAT(links.opened, ElementsAre(QUrl("pomionair://station/interFM")));

    // A new process finds the widget where it was, on its station.
    host.reset();
    // Starts on the same database once the first host is destroyed. The gallery stays closed
    // because a widget is already placed, and the old id must still find its window.
    auto restarted = makeHost();
    restarted->start();
    EXPECT_EQ(restarted->gallery(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return showsLive(*restarted, id, RadioStation::interFM); }));
}

// A refresh that reads what the widget already shows keeps its card as it is: nothing is built,
// laid out or drawn anew. One that reads something new shows it.
TEST_F(PomiRadioWidgetHostTest, ARefreshThatChangesNothingKeepsTheCard)
{
    const std::string url = settings.pageURL(RadioStation::tokyoFM);
    // Replaces the good answer from the constructor before the host starts, so the station's first
    // reading is a failure.
    HttpResponse busy = okResponse(url, "busy");
    busy.status = 503;
    transport->answer(url, busy);
    auto host = makeHost();
    host->start();
    const std::string id = host->place(WidgetFamily::systemSmall);
    host->configure(id, WidgetConfiguration{.entityId = "tokyoFM"});
    // Counts the timelines that came back for this station with this status. A timeline for the
    // default station, from before configure, does not match.
    auto returned = [&] {
        const auto messages = sink->messages();
        return std::count(messages.begin(), messages.end(),
                          "Timeline returned: tokyoFM, status=取得できません");
    };
    auto shownCard = [&] { return host->window(id)->frame().findChild<RadioCardWidget*>(); };
    // Waits for the fetch to end as well as for the status, so that no pending reading can replace
    // the card picked up next.
    ASSERT_TRUE(waitUntil([&] {
        return !host->scheduler().isFetching(id) &&
               shownCard()->card().reading.status == RadioStatus::unavailable;
    }));
    // A QPointer turns null when its object is deleted, so it can be checked at the end without
    // touching a dead card.
    const QPointer<RadioCardWidget> card = shownCard();

    host->reloadTimelines(std::string(PomiRadioWidget::kind));
    // One timeline comes from configure and one from the reload. Waiting on the card would prove
    // nothing, since it already shows this status before the reload.
    ASSERT_TRUE(waitUntil([&] { return returned() == 2 && !host->scheduler().isFetching(id); }));
    EXPECT_EQ(shownCard(), card.data());

    transport->answer(url, okResponse(url, readFixture("tokyoFM-page.html")));
    host->reloadTimelines(std::string(PomiRadioWidget::kind));
    ASSERT_TRUE(waitUntil([&] { return showsLive(*host, id, RadioStation::tokyoFM); }));
    // The live reading is shown by a new card, and the old one has been deleted.
    EXPECT_FALSE(card);
}

// How many threads this process runs now.
std::size_t threadCount()
{
    // Linux lists one entry per thread here, and directory_iterator leaves out the dot entries, so
    // the number of entries is the number of threads.
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

// Many widgets over the three stations: while a station's page is held, the host's threads do not
// grow with its widgets (beside the reading worker, Qt draws cards and large fills on at most nine
// threads of its own), and once the pages come each widget shows its own station from one request
// per station.
TEST_F(PomiRadioWidgetHostTest, ManyWidgetsWaitOnOneWorkerAndShareEachStationsRequest)
{
    constexpr int widgets = 30;
    {
        const Logger log(std::string(widgetIdentifier), "WidgetHost", sink);
        // Fills the database directly, in a block of its own so that this store is closed before
        // the host opens the file.
        auto store = SqliteWidgetStore::open(directory.path() / "widgets.sqlite3", log);
        ASSERT_TRUE(store) << store.error();
        for (int index = 0; index < widgets; ++index) {
            const RadioStation station = RadioStations::allCases[index % 3];
            // Ten widgets to a row, 180 apart: index 23 sits in column 3 of row 2, at (550, 370).
            // The stations alternate, so each gets ten widgets.
            ASSERT_TRUE((*store)->save(
                PlacedWidget{.id = "w" + std::to_string(index),
                             .kind = std::string(PomiRadioWidget::kind),
                             .family = WidgetFamily::systemSmall,
                             .position = QPoint(10 + 180 * (index % 10), 10 + 180 * (index / 10)),
                             .configuration = {.entityId = std::string(rawValue(station))}}));
        }
    }
    // The request callback uses these four by reference. They are declared before `host`, so they
    // outlive it and its requests.
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t held = 0;
    bool released = false;
    transport->onRequest([&](const HttpRequest&) {
        std::unique_lock lock(mutex);
        ++held;
        changed.notify_all();
        // Waiting gives up the mutex, so the test can read `held` and set `released`. The time
        // limit lets a request go on even if the test stops early.
        changed.wait_for(lock, 10s, [&] { return released; });
    });
    // Taken before the host exists, so that its threads count as growth.
    const std::size_t threadsBefore = threadCount();

    auto host = makeHost();
    host->start();
    ASSERT_TRUE(waitUntil([&] {
        const std::lock_guard lock(mutex);
        // One held request is enough, as the other stations' pages wait behind it on the single
        // worker.
        return held >= 1;
    }));
    // Whatever the widgets would have started has had its chance to.
    QTest::qWait(100);
    // One reading worker plus nine drawing threads. From 12 threads the limit is 22, while a
    // thread for each of the 30 widgets would reach 42.
    EXPECT_LE(threadCount(), threadsBefore + 1 + 9);
    {
        const std::lock_guard lock(mutex);
        // Set under the mutex, so a request cannot miss the change between checking `released` and
        // going to sleep.
        released = true;
        changed.notify_all();
    }
    for (int index = 0; index < widgets; ++index) {
        const std::string id = "w" + std::to_string(index);
        ASSERT_TRUE(waitUntil([&] {
            return showsLive(*host, id, RadioStations::allCases[index % 3]);
        })) << id;
    }
    for (RadioStation station : RadioStations::allCases) {
        // Checked once all widgets are live: 30 widgets have cost three requests, one for each
        // station's ten.
        EXPECT_EQ(transport->requestCount(settings.pageURL(station)), 1u);
    }
}

} // namespace
