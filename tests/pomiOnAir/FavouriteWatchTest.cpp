// SPDX-License-Identifier: MIT
#include "FavouriteWatch.h"

#include "PanelsHarness.h"
#include "SongHistory.h"

#include <map>
#include <vector>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The model on the harness, with the watch on the harness's clock; the model's own loop is not
// started, so the clock's one timer is the watch's.
struct WatchHarness {
    PanelsHarness harness;
    std::unique_ptr<RadioPanels> panels = harness.make();
    std::shared_ptr<SongHistory> history;
    bool notificationsOn = true;
    std::vector<std::pair<RadioStation, RadioReading>> aired;
    std::unique_ptr<FavouriteWatch> watch;

    WatchHarness() { start(); }

    // A new watch on the same store, as after a restart.
    void start()
    {
        watch.reset();
        watch = std::make_unique<FavouriteWatch>(
            *panels,
            FavouriteWatchServices{
                .source = harness.source,
                .timer = harness.clock,
                .defaults = harness.store,
                .now = [this] { return harness.clock.now(); },
                .runInBackground =
                    [this](std::function<void()> job) { harness.jobs.push_back(std::move(job)); },
                .history = history,
                .notificationsOn = [this] { return notificationsOn; },
                .aired =
                    [this](RadioStation station, const RadioReading& reading) {
                        aired.emplace_back(station, reading);
                    },
            });
    }

    std::map<RadioStation, int> fetchesPerStation() const
    {
        std::map<RadioStation, int> counts;
        for (const ScriptedSource::Call& call : harness.source.calls()) {
            ++counts[call.station];
        }
        return counts;
    }

    // Moves the clock in steps, finishing every fetch as it starts; the times (from the start)
    // at which each station was fetched.
    std::map<RadioStation, std::vector<std::chrono::seconds>> runFor(std::chrono::seconds span)
    {
        const RadioTime start = harness.clock.now();
        std::map<RadioStation, std::vector<std::chrono::seconds>> times;
        std::size_t seen = harness.source.calls().size();
        for (std::chrono::seconds at{0}; at <= span; at += 10s) {
            if (at > 0s) {
                harness.clock.advance(10s);
            }
            harness.finishFetches();
            const std::vector<ScriptedSource::Call> calls = harness.source.calls();
            for (; seen < calls.size(); ++seen) {
                times[calls[seen].station].push_back(
                    std::chrono::duration_cast<std::chrono::seconds>(harness.clock.now() - start));
            }
        }
        return times;
    }
};

RadioReading liveBy(std::string artist, std::string title = "Song", std::string airedAt = "12:00")
{
    RadioReading reading;
    reading.track =
        RadioTrack{std::move(title), std::move(artist), std::move(airedAt), std::nullopt};
    reading.status = RadioStatus::live;
    return reading;
}

} // namespace

TEST(FavouriteWatch, ReadsTheOtherStationsOnlyWhileThereAreFavouritesEachWithItsOwnBackOff)
{
    WatchHarness watch;
    watch.runFor(300s);
    EXPECT_TRUE(watch.harness.source.calls().empty());

    // TOKYO FM fails twice and then reads well; InterFM always reads well; J-WAVE, the selected
    // station, is never fetched by the watch.
    watch.harness.source.answer(RadioStation::tokyoFM,
                                {RadioStatus::unavailable, RadioStatus::unavailable});
    ASSERT_TRUE(watch.watch->addFavourite("ミナト ユウキ"));
    EXPECT_FALSE(watch.watch->isFollowing(RadioStation::jWave));
    const auto times = watch.runFor(720s);
    EXPECT_EQ(times.at(RadioStation::tokyoFM),
              (std::vector<std::chrono::seconds>{0s, 180s, 540s, 630s, 720s}));
    EXPECT_EQ(
        times.at(RadioStation::interFM),
        (std::vector<std::chrono::seconds>{0s, 90s, 180s, 270s, 360s, 450s, 540s, 630s, 720s}));
    EXPECT_FALSE(times.contains(RadioStation::jWave));

    ASSERT_TRUE(watch.watch->removeFavourite("ミナト ユウキ"));
    const std::size_t before = watch.harness.source.calls().size();
    watch.runFor(600s);
    EXPECT_EQ(watch.harness.source.calls().size(), before);
}

TEST(FavouriteWatch, LeavesTheSelectedStationToTheModelAndTakesOverTheOneItLetGo)
{
    WatchHarness watch;
    watch.watch->addFavourite("Artist");
    // Both other stations' first fetches are in flight when the user picks TOKYO FM.
    ASSERT_EQ(watch.harness.jobs.size(), 2U);
    watch.harness.source.answer(RadioStation::tokyoFM, liveBy("Artist", "Heard by the watch"));
    watch.panels->selectStation(RadioStation::tokyoFM);
    EXPECT_FALSE(watch.watch->isFollowing(RadioStation::tokyoFM));
    EXPECT_TRUE(watch.watch->isFollowing(RadioStation::jWave));

    // The watch's TOKYO FM result goes unheard; the model's own fetch is what tells it, once.
    watch.harness.source.answer(RadioStation::tokyoFM, liveBy("Artist", "Heard by the model"));
    watch.harness.finishFetches();
    ASSERT_EQ(watch.aired.size(), 2U);
    EXPECT_EQ(watch.aired[0].first, RadioStation::interFM);
    EXPECT_EQ(watch.aired[1].first, RadioStation::tokyoFM);
    EXPECT_EQ(watch.aired[1].second.track->title, "Heard by the model");

    // J-WAVE was the model's until now: the watch reads it a loop later, not at once.
    const auto times = watch.runFor(90s);
    EXPECT_EQ(times.at(RadioStation::jWave), (std::vector<std::chrono::seconds>{90s}));
    EXPECT_FALSE(times.contains(RadioStation::tokyoFM));
}

TEST(FavouriteWatch, TellsEachAiringOnceAcrossRestartsAndOnlyForLiveReadingsWithNotificationsOn)
{
    TemporaryDirectory folder;
    WatchHarness watch;
    watch.history = std::move(*SongHistory::open(folder.path() / "history.sqlite3"));
    watch.start();
    watch.watch->addFavourite("nora vale");

    // What the pipeline does for every reading: record it, then hand it over.
    const auto airs = [&](RadioStation station, RadioReading reading) {
        reading.checkedAt = watch.harness.clock.now();
        watch.history->record(station, reading);
        watch.harness.source.answer(station, reading);
    };
    RadioReading notLive = liveBy("Nora Vale", "Stale");
    airs(RadioStation::interFM, liveBy("Nora Vale & Friends", "First"));
    watch.runFor(0s);
    ASSERT_EQ(watch.aired.size(), 1U);
    EXPECT_EQ(watch.aired[0].second.track->title, "First");

    // The same airing again, after a restart: nothing. Other statuses and a muted desktop:
    // nothing either.
    watch.start();
    airs(RadioStation::interFM, liveBy("Nora Vale & Friends", "First"));
    for (const RadioStatus status :
         {RadioStatus::lastKnown, RadioStatus::demo, RadioStatus::loading}) {
        notLive.status = status;
        watch.harness.source.answer(RadioStation::interFM, notLive);
    }
    watch.runFor(400s);
    watch.notificationsOn = false;
    airs(RadioStation::interFM, liveBy("NORA VALE", "Muted"));
    watch.runFor(90s);
    EXPECT_EQ(watch.aired.size(), 1U);

    // The same song at the same printed time thirteen hours later is a new airing.
    watch.notificationsOn = true;
    watch.harness.clock.advance(13h);
    airs(RadioStation::interFM, liveBy("Nora Vale & Friends", "First"));
    watch.runFor(90s);
    ASSERT_EQ(watch.aired.size(), 2U);
    EXPECT_EQ(watch.aired[1].second.track->title, "First");
}
