// SPDX-License-Identifier: MIT
#include "RadioPanels.h"

#include "PanelsHarness.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using testing::ElementsAre;

namespace {

// Checks the core of RadioPanels: restoring the station, refreshing, changing station during a
// fetch, counting failures and the repeating loop. A refresh puts a job in the harness, the job
// asks ScriptedSource for a reading, and the reading reaches the model when events are processed;
// finishFetches() does both steps, while some tests run a job by hand to stop between them. Time
// comes from the harness's virtual clock, so cooldowns and loop delays are tested without waiting.
// One test swaps the queued jobs for the model's own worker to check the threads.
constexpr std::string_view stationKey = "selected-radio-station";
const std::string widgetKind = "pomiRadio.NowPlaying";

// Turns a live reading into the form a cached one takes: status lastKnown and no detail. Tests use
// it both to fill the cache and as the expected reading, so the comparison covers every field.
RadioReading cachedFor(RadioStation station)
{
    RadioReading reading = ScriptedSource::live(station, "Cached song");
    reading.status = RadioStatus::lastKnown;
    reading.detail.reset();
    return reading;
}

} // namespace

// Builds a model on each stored text and checks what it shows before anything is called on it.
// Only an exact raw value restores a station; other text falls back to jWave.
TEST(RadioPanels, StartUpRestoresTheStationAndItsCachedReading)
{
    const struct {
        const char* name;
        std::optional<std::string> stored;
        // The cached station can differ from the restored one: with interFM stored and only jWave
        // cached, the placeholder must show, not the jWave entry.
        std::optional<RadioStation> cached;
        RadioStation station;
        bool showsCache;
    } rows[] = {
        {"nothing stored", std::nullopt, std::nullopt, RadioStation::jWave, false},
        {"stored with a cache entry", "tokyoFM", RadioStation::tokyoFM, RadioStation::tokyoFM,
         true},
        {"stored without a cache entry", "interFM", RadioStation::jWave, RadioStation::interFM,
         false},
        {"letter case differs", "TokyoFM", RadioStation::tokyoFM, RadioStation::jWave, false},
        {"not a raw value", "fm", std::nullopt, RadioStation::jWave, false},
        {"empty text", "", std::nullopt, RadioStation::jWave, false},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PanelsHarness harness;
        if (row.stored) {
            harness.store.setText(stationKey, *row.stored);
        }
        if (row.cached) {
            harness.source.cache(*row.cached, cachedFor(*row.cached));
        }
        // A copy taken before construction, so the later comparison also catches an unreadable
        // value being replaced by the default.
        const auto storedBefore = harness.store.values();
        const auto panels = harness.make();

        EXPECT_EQ(panels->station(), row.station);
        EXPECT_EQ(panels->reading(),
                  row.showsCache ? cachedFor(row.station) : RadioReading::loadingPlaceholder());
        EXPECT_EQ(panels->reading().status,
                  row.showsCache ? RadioStatus::lastKnown : RadioStatus::loading);
        EXPECT_FALSE(panels->isLoading());
        EXPECT_FALSE(panels->shown());
        EXPECT_EQ(panels->localCover(), std::nullopt);
        EXPECT_EQ(panels->failures(), 0);
        EXPECT_EQ(panels->lastAttempt(), std::nullopt);
        EXPECT_EQ(panels->mainWindow(), nullptr);
        // Start-up neither fetches, nor writes, nor starts the loop.
        EXPECT_EQ(harness.fetchCount(), 0u);
        EXPECT_EQ(harness.store.values(), storedBefore);
        EXPECT_TRUE(harness.clock.delays().empty());
    }
}

// The placeholder is one fixed reading, so its detail names J-WAVE even though tokyoFM is selected
// and no cached reading is available.
TEST(RadioPanels, PlaceholderNamesJWaveWhicheverStationIsRestored)
{
    PanelsHarness harness;
    harness.store.setText(stationKey, "tokyoFM");
    const auto panels = harness.make();
    EXPECT_EQ(panels->station(), RadioStation::tokyoFM);
    EXPECT_EQ(panels->reading().detail, "J-WAVE の放送曲を確認中");
}

// Each slot reads the model while the signal is being raised, so a signal sent before its value
// was set would record the old one.
TEST(RadioPanels, EveryAssignmentSignalsWithTheNewValueInPlace)
{
    PanelsHarness harness;
    const auto panels = harness.make();
    std::vector<std::string> seen;
    QObject::connect(panels.get(), &RadioPanels::stationChanged, [&] {
        seen.push_back("station " + std::string(rawValue(panels->station())));
    });
    QObject::connect(panels.get(), &RadioPanels::readingChanged, [&] {
        seen.push_back("reading " + std::string(statusName(panels->reading().status)));
    });
    QObject::connect(panels.get(), &RadioPanels::localCoverChanged,
                     [&] { seen.push_back("cover"); });
    QObject::connect(panels.get(), &RadioPanels::isLoadingChanged,
                     [&] { seen.push_back(panels->isLoading() ? "loading" : "idle"); });
    QSignalSpy changed(panels.get(), &RadioPanels::changed);

    // Gives the first five entries: the station, its placeholder, the cover, then loading set to
    // false and to true. The false is announced although nothing was loading.
    panels->selectStation(RadioStation::interFM);
    // Equal values are assigned and announced all the same.
    panels->loadLocalCover();

    EXPECT_THAT(seen, ElementsAre("station interFM", "reading loading", "cover", "idle", "loading",
                                  "cover"));
    // Five assignments from the selection and one from loadLocalCover(), with changed raised once
    // for each.
    EXPECT_EQ(changed.count(), 6);
}

// Each row drives the model on the virtual clock: "r" a refresh, "m" a manual refresh, "f" the
// fetches in flight finishing, "+N" N seconds passing.
TEST(RadioPanels, RefreshGuards)
{
    const struct {
        const char* name;
        std::vector<std::string> steps;
        // Counts fetches that were started, including one still queued: the row with the single
        // step "m" expects 1 although nothing has finished.
        std::size_t fetches;
        std::size_t widgetReloads;
    } rows[] = {
        {"a refresh fetches", {"r", "f"}, 1, 0},
        {"a manual refresh reloads the widget once applied", {"m", "f"}, 1, 1},
        {"nothing reloads before the reading is applied", {"m"}, 1, 0},
        {"a refresh in flight drops the next", {"r", "+20", "r", "f"}, 1, 0},
        {"manual refresh during an automatic fetch: dropped, and no reload", {"r", "m", "f"}, 1, 0},
        {"two manual refreshes 10 s apart", {"m", "f", "+10", "m", "f"}, 1, 1},
        {"14 s is too soon", {"r", "f", "+14", "m", "f"}, 1, 0},
        {"exactly 15 s passes", {"r", "f", "+15", "m", "f"}, 2, 1},
        {"later than 15 s passes", {"m", "f", "+16", "m", "f"}, 2, 2},
        {"a dropped call does not move the cooldown", {"r", "f", "+10", "r", "+5", "r", "f"}, 2, 0},
        {"a clock set back does not hold refreshes back", {"r", "f", "-60", "m", "f"}, 2, 1},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PanelsHarness harness;
        const auto panels = harness.make();
        for (const std::string& step : row.steps) {
            if (step == "r" || step == "m") {
                // The two kinds differ only in the argument, and both share one cooldown. In r,
                // +10, r, +5, r the middle call is dropped at 10 s, and the last passes at 15 s
                // because the dropped call did not restart the count.
                panels->refresh(step == "m");
            } else if (step == "f") {
                harness.finishFetches();
            } else {
                // std::stoi accepts a leading sign, so "+14" gives 14 and "-60" gives -60.
                const std::chrono::seconds by{std::stoi(step)};
                if (by < 0s) {
                    // A step back sets the clock directly rather than advancing it. The last
                    // attempt then lies 60 seconds ahead, and a plain "less than 15 s" test would
                    // drop the refresh.
                    harness.clock.set(harness.clock.now() + by);
                } else {
                    harness.clock.advance(by);
                }
            }
        }
        EXPECT_EQ(harness.fetchCount(), row.fetches);
        EXPECT_EQ(harness.widgets.kinds, std::vector<std::string>(row.widgetReloads, widgetKind));
    }
}

// Looks at the model while the fetch is queued and again after it has finished.
TEST(RadioPanels, RefreshAppliesTheReadingOfItsStation)
{
    PanelsHarness harness;
    const auto panels = harness.make();
    panels->refresh(false);
    EXPECT_TRUE(panels->isLoading());
    // The attempt is recorded when the fetch starts, not when it ends, so a slow fetch does not
    // lengthen the cooldown.
    EXPECT_EQ(panels->lastAttempt(), harness.clock.now());

    harness.finishFetches();
    EXPECT_FALSE(panels->isLoading());
    EXPECT_EQ(panels->reading(), ScriptedSource::live(RadioStation::jWave));
    ASSERT_EQ(harness.source.calls().size(), 1u);
    EXPECT_EQ(harness.source.calls()[0].station, RadioStation::jWave);
}

// Takes the attempt time, the store and the fetch count before selecting the same station again,
// and expects all of them unchanged and no signal.
TEST(RadioPanels, SelectingTheSelectedStationChangesNothing)
{
    PanelsHarness harness;
    harness.store.setText(stationKey, "tokyoFM");
    const auto panels = harness.make();
    panels->refresh(false);
    harness.finishFetches();
    // Goes well past the 15 s cooldown, so a missing second fetch is due to the selection being
    // ignored and not to the cooldown.
    harness.clock.advance(100s);
    const auto attempt = panels->lastAttempt();
    const auto stored = harness.store.values();
    QSignalSpy changed(panels.get(), &RadioPanels::changed);

    panels->selectStation(RadioStation::tokyoFM);

    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(harness.fetchCount(), 1u);
    EXPECT_EQ(harness.store.values(), stored);
    EXPECT_EQ(panels->lastAttempt(), attempt);
}

// Stops the first fetch between its work and the delivery of its result, then changes station. The
// late result must alter neither the reading, the loading state nor the failure count.
TEST(RadioPanels, StationChangeDuringAFetchDropsItsResultAndFetchesAtOnce)
{
    for (const bool newStationCached : {true, false}) {
        SCOPED_TRACE(newStationCached ? "cached" : "not cached");
        PanelsHarness harness;
        if (newStationCached) {
            harness.source.cache(RadioStation::interFM, cachedFor(RadioStation::interFM));
        }
        // An unavailable answer makes a wrongly applied result visible twice: in the reading and
        // as a failure count of 1.
        harness.source.answer(RadioStation::jWave,
                              ScriptedSource::withStatus(RadioStatus::unavailable));
        const auto panels = harness.make();
        panels->refresh(false);
        // The J-WAVE fetch has done its network work; its result is on its way back.
        harness.jobs.front()();
        // Removed by hand because the job has already run; finishFetches() would otherwise run it
        // a second time.
        harness.jobs.pop_front();
        harness.clock.advance(1s);

        panels->selectStation(RadioStation::interFM);

        // The new station's cached reading shows before any network work, and a fetch starts
        // although the last began a second ago.
        EXPECT_EQ(panels->reading(), newStationCached ? cachedFor(RadioStation::interFM)
                                                      : RadioReading::loadingPlaceholder());
        // Kept to compare after the old result arrives, since the expected reading differs between
        // the cached and uncached rounds.
        const RadioReading shownAtOnce = panels->reading();
        EXPECT_TRUE(panels->isLoading());
        // Only the interFM job is left in the queue, which shows that the change started a fetch
        // without waiting for the cooldown.
        EXPECT_EQ(harness.jobs.size(), 1u);
        EXPECT_EQ(harness.store.text(stationKey), "interFM");

        // The J-WAVE result arrives and is dropped: nothing changes, the new fetch still runs.
        QCoreApplication::processEvents();
        EXPECT_EQ(panels->reading(), shownAtOnce);
        EXPECT_TRUE(panels->isLoading());
        EXPECT_EQ(panels->failures(), 0);

        harness.finishFetches();
        const std::vector<ScriptedSource::Call> calls = harness.source.calls();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[1].station, RadioStation::interFM);
        EXPECT_FALSE(calls[1].stopRequested);
        // The J-WAVE reading never arrived, and did not count as a failure.
        EXPECT_EQ(panels->reading(), ScriptedSource::live(RadioStation::interFM));
        EXPECT_EQ(panels->failures(), 0);
        EXPECT_FALSE(panels->isLoading());
    }
}

// Here the first job has not run when the station changes, so it is run afterwards and must see
// its stop request. The scripted source records that flag for each call.
TEST(RadioPanels, StationChangeCancelsTheFetchInFlight)
{
    PanelsHarness harness;
    const auto panels = harness.make();
    panels->refresh(false);
    panels->selectStation(RadioStation::tokyoFM);
    // The J-WAVE job now runs with its stop already requested.
    harness.finishFetches();
    const std::vector<ScriptedSource::Call> calls = harness.source.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].station, RadioStation::jWave);
    EXPECT_TRUE(calls[0].stopRequested);
    EXPECT_EQ(calls[1].station, RadioStation::tokyoFM);
    EXPECT_EQ(panels->reading(), ScriptedSource::live(RadioStation::tokyoFM));
}

// Three failures on jWave, then one on tokyoFM. The count must go from 3 to 0 on the change and
// then to 1; a count carried over would reach 4.
TEST(RadioPanels, StationChangeResetsTheBackOff)
{
    PanelsHarness harness;
    for (int index = 0; index < 3; ++index) {
        harness.source.answer(RadioStation::jWave,
                              ScriptedSource::withStatus(RadioStatus::unavailable));
    }
    const auto panels = harness.make();
    for (int index = 0; index < 3; ++index) {
        panels->refresh(false);
        harness.finishFetches();
        // More than the 15 s cooldown, so all three refreshes fetch and each gives one failure.
        harness.clock.advance(20s);
    }
    ASSERT_EQ(panels->failures(), 3);
    harness.source.answer(RadioStation::tokyoFM,
                          ScriptedSource::withStatus(RadioStatus::unavailable));
    panels->selectStation(RadioStation::tokyoFM);
    EXPECT_EQ(panels->failures(), 0);
    harness.finishFetches();
    EXPECT_EQ(panels->failures(), 1);
}

// Feeds one scripted status per refresh and checks the final count. For unavailable, live,
// lastKnown the count goes 1, 0, 1; five unavailable readings in a row stop at 4.
TEST(RadioPanels, FailuresCountConsecutiveFailedReadingsUpToFour)
{
    using S = RadioStatus;

    const struct {
        const char* name;
        std::vector<RadioStatus> statuses;
        std::int64_t failures;
    } rows[] = {
        {"five unavailable",
         {S::unavailable, S::unavailable, S::unavailable, S::unavailable, S::unavailable},
         4},
        {"lastKnown counts too", {S::lastKnown, S::unavailable, S::lastKnown}, 3},
        {"a live reading starts over",
         {S::unavailable, S::unavailable, S::unavailable, S::unavailable, S::unavailable, S::live},
         0},
        {"so does the demo sample", {S::unavailable, S::demo}, 0},
        {"counting resumes after live", {S::unavailable, S::live, S::lastKnown}, 1},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PanelsHarness harness;
        harness.source.answer(RadioStation::jWave, row.statuses);
        const auto panels = harness.make();
        for (std::size_t index = 0; index < row.statuses.size(); ++index) {
            panels->refresh(false);
            harness.finishFetches();
            // Exactly the cooldown, the shortest step that lets the next refresh through. A
            // shorter one would drop it and leave later statuses unread.
            harness.clock.advance(15s);
        }
        EXPECT_EQ(panels->failures(), row.failures);
    }
}

// The loop takes its delay right after its own refresh started, so each reading's outcome
// stretches the delay one round later.
TEST(RadioPanels, LoopDelaysFollowTheFailuresAtEachRound)
{
    using S = RadioStatus;

    const struct {
        const char* name;
        std::vector<RadioStatus> statuses;
        // Each delay is 90 s doubled once per failure counted so far, and the count stops at 4:
        // 90, 180, 360, 720, then 1440. One value more than there are statuses, because the start
        // takes a delay too.
        std::vector<std::chrono::seconds> delays;
    } rows[] = {
        {"every reading live", {S::live, S::live, S::live}, {90s, 90s, 90s, 90s}},
        {"every reading failing",
         {S::unavailable, S::unavailable, S::unavailable, S::unavailable, S::unavailable,
          S::unavailable},
         {90s, 180s, 360s, 720s, 1440s, 1440s, 1440s}},
        {"one failure", {S::lastKnown, S::live, S::live}, {90s, 180s, 90s, 90s}},
        {"back to live after four",
         {S::unavailable, S::unavailable, S::unavailable, S::unavailable, S::live, S::live},
         {90s, 180s, 360s, 720s, 1440s, 90s, 90s}},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PanelsHarness harness;
        harness.source.answer(RadioStation::jWave, row.statuses);
        const auto panels = harness.make();
        panels->startRefreshing();
        for (std::size_t index = 0; index < row.statuses.size(); ++index) {
            // The reading must be applied before the clock moves, since the next round takes its
            // delay from the failure count. With lastKnown, live, live the counts at the rounds
            // are 0, 1, 0, 0, which gives 90, 180, 90, 90.
            harness.finishFetches();
            // Advances by exactly the delay the loop last asked for, so each pass wakes it once.
            harness.clock.advance(harness.clock.delays().back());
        }
        EXPECT_EQ(harness.clock.delays(), row.delays);
        // One fetch at the start and one per pass; the last is still queued and needs no scripted
        // status.
        EXPECT_EQ(harness.fetchCount(), row.statuses.size() + 1);
    }
}

// Calls startRefreshing() twice in a row and once more later; none of the extra calls may fetch or
// add a second loop.
TEST(RadioPanels, LoopStartsOnceAndSleepsAgainWhenItsRefreshIsDropped)
{
    PanelsHarness harness;
    const auto panels = harness.make();
    panels->startRefreshing();
    panels->startRefreshing();
    EXPECT_TRUE(panels->isRepeating());
    EXPECT_EQ(harness.fetchCount(), 1u);
    EXPECT_EQ(harness.clock.delays().size(), 1u);
    harness.finishFetches();

    // A manual refresh at 80 s leaves the loop's turn at 90 s too close to it.
    harness.clock.advance(80s);
    panels->refresh(true);
    harness.finishFetches();
    // Reaches the loop's turn at 90 s, only 10 s after the manual refresh. The fetch is dropped,
    // so the count stays at 2, but the loop must still ask for its next delay or it would end
    // here.
    harness.clock.advance(10s);
    EXPECT_EQ(harness.fetchCount(), 2u);
    EXPECT_THAT(harness.clock.delays(), ElementsAre(90s, 90s));

    // At 180 s the manual refresh is 100 s old, so the loop fetches again.
    harness.clock.advance(90s);
    EXPECT_EQ(harness.fetchCount(), 3u);
    panels->startRefreshing();
    EXPECT_EQ(harness.fetchCount(), 3u);
    EXPECT_THAT(harness.clock.delays(), ElementsAre(90s, 90s, 90s));
}

// Uses a real thread in place of the harness's queue, so the test waits in real time for the
// result.
TEST(RadioPanels, PipelineRunsOnAWorkerAndItsResultLandsOnTheGuiThread)
{
    PanelsHarness harness;
    PanelServices services = harness.services();
    // With no runner given, the model uses its own background thread; the harness's runner would
    // only queue the job.
    services.runInBackground = nullptr;
    RadioPanels panels(services, {});
    // A default thread id matches no running thread, so the check below also fails if
    // readingChanged is never raised.
    std::thread::id appliedOn;
    // Connected without a context object, the lambda runs directly in the thread that raises the
    // signal, which is the thread to be checked.
    QObject::connect(&panels, &RadioPanels::readingChanged,
                     [&] { appliedOn = std::this_thread::get_id(); });

    panels.refresh(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panels.isLoading(); }, 10000));
    ASSERT_EQ(harness.source.calls().size(), 1u);
    EXPECT_NE(harness.source.calls()[0].thread, std::this_thread::get_id());
    EXPECT_EQ(appliedOn, std::this_thread::get_id());
    EXPECT_EQ(panels.reading(), ScriptedSource::live(RadioStation::jWave));
}

// Goes from jWave to tokyoFM and back, so the first fetch is cancelled but belongs to the selected
// station again. Comparing stations would accept its result; the fetch itself has to remain
// cancelled.
TEST(RadioPanels, ACancelledFetchStaysDroppedWhenTheStationComesBack)
{
    PanelsHarness harness;
    // The answers are used in order, so the titles tell which jWave fetch a reading came from.
    harness.source.answer(RadioStation::jWave, ScriptedSource::live(RadioStation::jWave, "Old"));
    harness.source.answer(RadioStation::jWave, ScriptedSource::live(RadioStation::jWave, "New"));
    const auto panels = harness.make();
    panels->refresh(false);
    panels->selectStation(RadioStation::tokyoFM);
    panels->selectStation(RadioStation::jWave);

    // Only the first J-WAVE fetch completes.
    harness.jobs.front()();
    harness.jobs.pop_front();
    QCoreApplication::processEvents();
    EXPECT_EQ(panels->reading(), RadioReading::loadingPlaceholder());
    EXPECT_TRUE(panels->isLoading());

    // Runs the two remaining jobs: the cancelled tokyoFM one, whose result must not show, and the
    // second jWave one, which delivers "New".
    harness.finishFetches();
    EXPECT_EQ(panels->reading(), ScriptedSource::live(RadioStation::jWave, "New"));
    EXPECT_FALSE(panels->isLoading());
}
