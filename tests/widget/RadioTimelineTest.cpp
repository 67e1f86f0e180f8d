// SPDX-License-Identifier: MIT
#include "RadioTimeline.h"

#include "BundleInfo.h"
#include "FakeRadioServices.h"
#include "Fixtures.h"
#include "MemoryLogSink.h"
#include "RadioClient.h"
#include "RadioClientCache.h"
#include "StationPages.h"
#include "TestEnvironment.h"
#include "WidgetLog.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;

const RadioTrack cachedTrack{
    .title = "前の曲", .artist = "前の人", .airedAt = "09:01", .artworkURL = std::nullopt};
// A reading with a status and nothing else: what a station without a cache entry shows.
const RadioReading bareLoading{};
// A thousand million seconds before the clock World starts with, so a checkedAt copied from the
// entry cannot be mistaken for one taken from the current time.
const RadioTime cachedAt = RadioTime{} + 1'000'000'000s;

// A provider over a fake transport, an in-memory store, a clock the test moves and a log it
// reads. Each case builds its own.
struct World : FakeRadioServices {
    World() { now = RadioTime{} + 2'000'000'000s; }

    // Declared before provider because members are initialised in declaration order and the logger
    // is handed this pointer. The tests read the lines back from the same sink.
    std::shared_ptr<MemoryLogSink> sink = std::make_shared<MemoryLogSink>();
    RadioTimeline provider{services, Logger(std::string(widgetIdentifier), "RadioTimeline", sink)};

    // Each station's sample page.
    void servePages()
    {
        for (RadioStation station : RadioStations::allCases) {
            const std::string url = settings.pageURL(station);
            transport->answer(
                url, okResponse(url, readFixture(std::string(rawValue(station)) + "-page.html")));
        }
    }

    // Leaves no page to read, so outside the demo a timeline can show a track only if cache()
    // stored one for its station.
    void failPages()
    {
        for (RadioStation station : RadioStations::allCases) {
            const std::string url = settings.pageURL(station);
            HttpResponse busy = okResponse(url, "busy");
            busy.status = 503;
            transport->answer(url, busy);
        }
    }

    // Goes through RadioClient's own writer, so the entry has the key and form that the provider
    // reads back. With no artwork argument, the entry holds none.
    void cache(RadioStation station, std::optional<Bytes> artwork = std::nullopt)
    {
        RadioClient(station, true, services)
            .writeCache(
                {.track = cachedTrack, .timestamp = cachedAt, .artwork = std::move(artwork)});
    }
};

// No id leaves selectedStation as it was constructed, while an empty string still sets it. The
// "unset" and "empty" rows depend on that difference: the first is logged as unset, the second as
// a blank.
RadioWidgetSettings configured(std::optional<std::string> id)
{
    RadioWidgetSettings configuration;
    if (id) {
        configuration.selectedStation = WidgetStation(*id);
    }
    return configuration;
}

TimelineContext context(bool preview)
{
    return {.family = WidgetFamily::systemMedium, .isPreview = preview};
}

// An id selects a station only when it matches exactly; any other gives J-WAVE. The log keeps what
// was configured: "TokyoFM" fetches the J-WAVE page, yet the first line still says TokyoFM.
TEST(RadioTimelineTest, TimelineReadsTheResolvedStationAndLogsTheIdAsConfigured)
{
    const struct {
        const char* name;
        std::optional<std::string> id;
        RadioStation station;
        const char* configuredLine;
    } rows[] = {
        {"unset", std::nullopt, RadioStation::jWave, "Configured station ID: unset"},
        {"exact", "tokyoFM", RadioStation::tokyoFM, "Configured station ID: tokyoFM"},
        {"exact", "interFM", RadioStation::interFM, "Configured station ID: interFM"},
        {"wrong case", "TokyoFM", RadioStation::jWave, "Configured station ID: TokyoFM"},
        {"unknown that reads like unset", "unset", RadioStation::jWave,
         "Configured station ID: unset"},
        {"empty", "", RadioStation::jWave, "Configured station ID: "},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new World per row starts with an empty sink and an empty request list, which the exact
        // counts below rely on.
        World world;
        world.servePages();

        const Timeline<RadioEntry> timeline = world.provider.timeline(configured(row.id));

        ASSERT_EQ(timeline.entries.size(), 1u);
        EXPECT_EQ(timeline.entries[0].station, row.station);
        EXPECT_EQ(timeline.entries[0].reading.status, RadioStatus::live);
        const std::vector<HttpRequest> requests = world.transport->requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].url, world.settings.pageURL(row.station));
        // The widget's shorter limit, not the application's 18 seconds.
        EXPECT_EQ(requests[0].totalTimeout, 6s);
        const std::vector<std::string> messages = world.sink->messages();
        ASSERT_EQ(messages.size(), 4u);
        EXPECT_EQ(messages[0], row.configuredLine);
        EXPECT_EQ(messages[1], "Timeline requested: " + std::string(rawValue(row.station)));
    }
}

// All four statuses go through the same station. The entry is dated after the fetch, not before
// it: the clock starts at 2,000,000,000 s, a seven-second page gives an entry at 2,000,000,007 s
// and a reload at 2,000,000,127 s.
TEST(RadioTimelineTest, EveryStatusGetsOneEntryDatedOnReturnAndARefreshTwoMinutesLater)
{
    const struct {
        const char* name;
        // Runs on a World whose provider already exists. The demo row sets its variable that late,
        // so it relies on the environment being looked up when the timeline is asked for.
        std::function<void(World&)> arrange;
        RadioStatus status;
        const char* label;
        std::optional<RadioTrack> track;
    } rows[] = {
        {"live", [](World& world) { world.servePages(); }, RadioStatus::live, "最新掲載曲",
         StationPages::interFMTrack},
        {"last known",
         [](World& world) {
             world.failPages();
             world.cache(RadioStation::interFM);
         },
         RadioStatus::lastKnown, "前回取得", cachedTrack},
        {"unavailable", [](World& world) { world.failPages(); }, RadioStatus::unavailable,
         "取得できません", std::nullopt},
        {"demo", [](World& world) { world.environment["POMIRADIO_DEMO"] = "1"; }, RadioStatus::demo,
         "DEMO", RadioReading::sample().track},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        World world;
        row.arrange(world);
        // The page takes seven seconds to come back; what was logged by then is kept.
        const RadioTime start = world.now;
        std::vector<std::string> loggedDuringFetch{"(no fetch)"};
        world.transport->onRequest([&](const HttpRequest&) {
            world.now += 7s;
            loggedDuringFetch = world.sink->messages();
        });

        const Timeline<RadioEntry> timeline =
            world.provider.timeline(configured(std::string("interFM")));

        const RadioTime returned = row.status == RadioStatus::demo ? start : start + 7s;
        ASSERT_EQ(timeline.entries.size(), 1u);
        const RadioEntry& entry = timeline.entries[0];
        EXPECT_EQ(entry.date, returned);
        EXPECT_EQ(timeline.policy, ReloadPolicy::after(entry.date + 120s));
        EXPECT_EQ(entry.station, RadioStation::interFM);
        EXPECT_EQ(entry.reading.status, row.status);
        EXPECT_EQ(entry.reading.track, row.track);
        const std::vector<LogLine> lines = world.sink->lines();
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0].message, "Configured station ID: interFM");
        EXPECT_EQ(lines[1].message, "Timeline requested: interFM");
        EXPECT_EQ(lines[2].message, std::string("Timeline returned: interFM, status=") + row.label);
        EXPECT_EQ(lines[3].message, "Requested next refresh in 120s: interFM");
        for (const LogLine& line : lines) {
            EXPECT_EQ(line.subsystem, widgetIdentifier);
            EXPECT_EQ(line.category, "RadioTimeline");
        }
        // Both lines are already in the log while the page is outstanding, so a slow fetch can
        // still be seen there. The demo row keeps its marker and is left out.
        if (row.status != RadioStatus::demo) {
            EXPECT_THAT(loggedDuringFetch, ElementsAre("Configured station ID: interFM",
                                                       "Timeline requested: interFM"));
        }
    }
}

// The rows cross the preview flag with a cache entry. A preview ignores the entry, and in all four
// cases the snapshot has to make no request and log nothing.
TEST(RadioTimelineTest, SnapshotShowsTheSampleForAPreviewAndTheWidgetsOwnCacheOtherwise)
{
    // checkedAt is the entry's own timestamp, not the time of the snapshot. The artwork bytes must
    // equal the ones cached in the loop below, because the whole entry is compared.
    RadioReading cachedReading{.track = cachedTrack,
                               .checkedAt = cachedAt,
                               .status = RadioStatus::lastKnown,
                               .detail = std::nullopt,
                               .artwork = Bytes{0xff, 0xd8, 0x01}};

    const struct {
        const char* name;
        bool preview;
        bool cached;
        RadioReading reading;
    } rows[] = {
        {"preview with a cache entry", true, true, RadioReading::sample()},
        {"preview without one", true, false, RadioReading::sample()},
        {"cache entry", false, true, cachedReading},
        // Nothing but the status: not the loading placeholder with its detail.
        {"no cache entry", false, false, bareLoading},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        World world;
        if (row.cached) {
            world.cache(RadioStation::tokyoFM, Bytes{0xff, 0xd8, 0x01});
        }

        const RadioEntry entry =
            world.provider.snapshot(configured("tokyoFM"), context(row.preview));

        EXPECT_EQ(entry, (RadioEntry{.date = world.now,
                                     .reading = row.reading,
                                     .station = RadioStation::tokyoFM}));
        EXPECT_THAT(world.transport->requests(), IsEmpty());
        EXPECT_THAT(world.sink->lines(), IsEmpty());
    }
}

TEST(RadioTimelineTest, SnapshotFollowsTheStationAndCountsADamagedEntryAsNone)
{
    World world;
    world.cache(RadioStation::jWave);
    // The bytes form an empty JSON object under the right key: an entry is present but holds no
    // track.
    world.store->setData(std::string(RadioClient::cacheKey(RadioStation::tokyoFM)),
                         Bytes{'{', '}'});

    // Unknown and unset ids are J-WAVE, whose entry shows.
    for (const std::optional<std::string>& id :
         {std::optional<std::string>(), std::optional<std::string>("interfm")}) {
        const RadioEntry entry = world.provider.snapshot(configured(id), context(false));
        EXPECT_EQ(entry.station, RadioStation::jWave);
        EXPECT_EQ(entry.reading.track, cachedTrack);
    }
    EXPECT_EQ(world.provider.snapshot(configured("tokyoFM"), context(false)).reading, bareLoading);
}

TEST(RadioTimelineTest, SnapshotShowsWhatTheLastTimelineFetched)
{
    World world;
    world.servePages();
    // Asked before any timeline, so it shows loading although the pages are served: a snapshot
    // does not fetch.
    EXPECT_EQ(world.provider.snapshot(configured("jWave"), context(false)).reading.status,
              RadioStatus::loading);

    const RadioEntry fetched = world.provider.timeline(configured("jWave")).entries.at(0);
    // Moving the clock separates the two times: the snapshot is dated 30 seconds later, while its
    // checkedAt stays the one the timeline reported. Live becomes last known, since the reading
    // now comes from the cache.
    world.now += 30s;
    const RadioEntry snapshot = world.provider.snapshot(configured("jWave"), context(false));

    EXPECT_EQ(snapshot.date, world.now);
    EXPECT_EQ(snapshot.reading.status, RadioStatus::lastKnown);
    EXPECT_EQ(snapshot.reading.track, fetched.reading.track);
    EXPECT_EQ(snapshot.reading.checkedAt, fetched.reading.checkedAt);
    EXPECT_EQ(snapshot.reading.detail, std::nullopt);
}

TEST(RadioTimelineTest, PlaceholderIsTheSampleOnJWaveWithoutAnyWork)
{
    World world;
    world.servePages();
    world.cache(RadioStation::interFM);
    EXPECT_EQ(world.provider.placeholder(), (RadioEntry{.date = world.now,
                                                        .reading = RadioReading::sample(),
                                                        .station = RadioStation::jWave}));
    EXPECT_THAT(world.transport->requests(), IsEmpty());
    EXPECT_THAT(world.sink->lines(), IsEmpty());
}

// Many widgets on few stations, asked for from one thread as the host does: every call returns
// at once, the timelines asked for while a station is waiting or being read join that reading,
// and each still gets its own entry and log lines.
TEST(RadioTimelineTest, WidgetsShowingOneStationShareItsPageRequest)
{
    World world;
    world.servePages();
    // Guards released, answered and timelines, which the test thread shares with the request and
    // reply callbacks.
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    // The first page request is held until every timeline has been asked for.
    world.transport->onRequest([&](const HttpRequest&) {
        std::unique_lock lock(mutex);
        // The predicate covers early wake-ups and a release that came first; the limit keeps a
        // lost release from hanging the test. Once released is true, later requests pass straight
        // through, including the extra one at the end.
        changed.wait_for(lock, 10s, [&] { return released; });
    });
    // Spread over three stations by index % 3, 64 widgets make groups of 22, 21 and 21.
    constexpr std::size_t widgets = 64;
    std::vector<std::optional<Timeline<RadioEntry>>> timelines(widgets);
    std::size_t answered = 0;
    for (std::size_t index = 0; index < widgets; ++index) {
        const RadioStation station = RadioStations::allCases[index % 3];
        // index is captured by value because the loop moves on before the reply arrives. The rest
        // is captured by reference and stays alive through the wait below.
        world.provider.timeline(configured(std::string(rawValue(station))), {}, {},
                                [&, index](Timeline<RadioEntry> timeline) {
                                    const std::lock_guard lock(mutex);
                                    timelines[index] = std::move(timeline);
                                    ++answered;
                                    changed.notify_all();
                                });
    }
    {
        std::unique_lock lock(mutex);
        EXPECT_EQ(answered, 0u);
        // Changed under the mutex the callback waits with, so the wake-up cannot fall between its
        // check and its sleep. The wait below gives the mutex up, so that the replies can take it.
        released = true;
        changed.notify_all();
        ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return answered == widgets; }));
    }
    for (RadioStation station : RadioStations::allCases) {
        EXPECT_EQ(world.transport->requestCount(world.settings.pageURL(station)), 1u);
    }
    for (std::size_t index = 0; index < widgets; ++index) {
        ASSERT_TRUE(timelines[index]);
        ASSERT_EQ(timelines[index]->entries.size(), 1u);
        const RadioEntry& entry = timelines[index]->entries[0];
        EXPECT_EQ(entry.station, RadioStations::allCases[index % 3]);
        EXPECT_EQ(entry.reading.status, RadioStatus::live);
        EXPECT_EQ(timelines[index]->policy, ReloadPolicy::after(entry.date + 120s));
    }
    // Sharing a request does not share the log: 64 timelines give 256 lines.
    EXPECT_EQ(world.sink->lines().size(), 4 * widgets);

    // The next refresh reads again.
    world.provider.timeline(configured("tokyoFM"));
    // One shared reading plus this one: a finished reading is not handed to a timeline asked for
    // later.
    EXPECT_EQ(world.transport->requestCount(world.settings.pageURL(RadioStation::tokyoFM)), 2u);
}

// A shared reading is cancelled (and so stores nothing) only once every timeline waiting for it
// has been stopped.
TEST(RadioTimelineTest, SharedReadingStopsWhenEveryWaitingTimelineHasStopped)
{
    for (const bool anotherWaits : {false, true}) {
        SCOPED_TRACE(anotherWaits ? "another timeline waits" : "alone");
        World world;
        world.servePages();
        std::stop_source stop;
        world.transport->onRequest([&](const HttpRequest&) {
            // Four messages are the first two lines of both timelines, so the stop comes only
            // after the second one has asked.
            while (anotherWaits && world.sink->messages().size() < 4) {
                std::this_thread::sleep_for(10ms);
            }
            // The lines are logged before the timeline turns to the page, so this pause gives the
            // second one time to join the reading.
            std::this_thread::sleep_for(100ms);
            stop.request_stop();
        });
        {
            // Called without a reply, timeline returns only with its result, so each call needs a
            // thread. The inner jthread is joined at the end of its block and this one at the end
            // of the next, so both calls are over before the checks.
            std::jthread stopped(
                [&] { world.provider.timeline(configured("jWave"), {}, stop.get_token()); });
            if (anotherWaits) {
                std::jthread waiting([&] { world.provider.timeline(configured("jWave")); });
            }
        }
        EXPECT_EQ(world.transport->requestCount(world.settings.pageURL(RadioStation::jWave)), 1u);
        // A new client on the same services sees only what was stored: nothing after the lone
        // timeline was stopped, an entry when another one was still waiting.
        EXPECT_EQ(RadioClient(RadioStation::jWave, true, world.services)
                      .cachedReading(std::nullopt)
                      .has_value(),
                  anotherWaits);
    }
}

TEST(RadioTimelineTest, WidgetLoggerIsOnePerProcess)
{
    const Logger& log = widgetLog();
    EXPECT_EQ(&log, &widgetLog());
    EXPECT_EQ(log.subsystem(), widgetIdentifier);
    EXPECT_EQ(log.category(), "RadioTimeline");
}

} // namespace
