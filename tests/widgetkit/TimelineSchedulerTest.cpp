// SPDX-License-Identifier: MIT
#include "TimelineScheduler.h"

#include "WidgetKitFakes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testing::ElementsAre;

namespace {

// Drives a widget timeline scheduler with a fake clock and a fake provider, so dates can be
// checked exactly and provider calls paused. A typical test holds a provider key, adds or changes
// a widget, waits until the call is running, then releases the key and lets the widget settle. The
// fixture listens to entryChanged and records the text of each entry shown, by widget id. A new
// widget goes from placeholder to snapshot to a timeline, and the number in an entry's text tells
// which timeline call produced it.
const WidgetTime start = std::chrono::sys_days{std::chrono::year{2026} / 12 / 22} + 9h;

WidgetConfiguration configured(std::string entity)
{
    return WidgetConfiguration{std::move(entity)};
}

class TimelineSchedulerTest : public testing::Test {
protected:
    TimelineSchedulerTest()
    {
        QObject::connect(&scheduler, &TimelineScheduler::entryChanged, [this](const QString& id) {
            // Reads the entry back from inside the signal, so the scheduler must have stored the
            // new entry before it emits; a null entry here would be dereferenced.
            shown[id.toStdString()].push_back(
                fakeEntryText(*scheduler.currentEntry(id.toStdString())));
        });
    }

    std::string showing(const std::string& id) const
    {
        const WidgetEntry* entry = scheduler.currentEntry(id);
        // An empty text stands for a widget without an entry, such as one that was never added or
        // has been removed.
        return entry == nullptr ? "" : fakeEntryText(*entry);
    }

    // Waits until no call for the widget is under way.
    bool settle(const std::string& id)
    {
        // Tests settle once after add and then expect both the snapshot and the timeline, so
        // isFetching has to stay true across the step from one to the other.
        return waitUntil([&] { return !scheduler.isFetching(id); });
    }

    // Clock, provider and scheduler are declared in this order because each is built from those
    // before it.
    FakeWidgetClock clock{start};
    std::shared_ptr<FakeProvider> provider = std::make_shared<FakeProvider>(clock);
    TimelineScheduler scheduler{provider, clock};
    std::map<std::string, std::vector<std::string>> shown;
};

TEST_F(TimelineSchedulerTest, ShowsThePlaceholderAtOnceThenTheSnapshotThenTheTimeline)
{
    // Held before the widget is added, so the snapshot cannot finish before the placeholder has
    // been checked.
    provider->hold("a");
    scheduler.add("one", WidgetFamily::systemSmall, configured("a"));
    EXPECT_EQ(showing("one"), "placeholder");
    ASSERT_TRUE(provider->waitUntilRunning("a", 1));
    provider->release("a");
    ASSERT_TRUE(settle("one"));

    EXPECT_THAT(shown["one"], ElementsAre("placeholder", "snapshot a", "a #1"));
    const auto calls = provider->calls();
    ASSERT_EQ(calls.size(), 2U);
    EXPECT_EQ(calls[0].kind, "snapshot");
    EXPECT_EQ(calls[1].kind, "timeline");
    // The clock has not moved, so this is 120 seconds after start, the date given by the fake's
    // default timeline.
    EXPECT_EQ(scheduler.reloadDate("one"), clock.now() + 120s);
}

TEST_F(TimelineSchedulerTest, ShowsEachEntryFromItsDateAndReloadsOnceTheDateHasPassed)
{
    // The entries are out of order on purpose for the checks: 60, -1 and 30 seconds from now. At
    // the start only the one at -1 is due, so it shows first, followed by the others by date.
    provider->makeTimelines([](const std::optional<std::string>&, int number, WidgetTime now) {
        const std::string prefix = "t" + std::to_string(number) + " ";
        return Timeline<FakeEntry>{{FakeEntry{now + 60s, prefix + "later"},
                                    FakeEntry{now - 1s, prefix + "now"},
                                    FakeEntry{now + 30s, prefix + "soon"}},
                                   ReloadPolicy::after(now + 90s)};
    });
    scheduler.add("one", WidgetFamily::systemMedium, configured("a"));
    ASSERT_TRUE(settle("one"));
    EXPECT_EQ(showing("one"), "t1 now");

    // An entry begins exactly at its date: at 29.999 seconds "t1 now" still shows, and at 30
    // seconds "t1 soon" replaces it.
    clock.advanceTo(start + 30s - 1ms);
    EXPECT_EQ(showing("one"), "t1 now");
    clock.advanceTo(start + 30s);
    EXPECT_EQ(showing("one"), "t1 soon");
    clock.advanceTo(start + 60s);
    EXPECT_EQ(showing("one"), "t1 later");

    clock.advanceTo(start + 90s - 1ms);
    EXPECT_FALSE(scheduler.isFetching("one"));
    EXPECT_EQ(provider->timelineCalls("a"), 1);
    clock.advanceTo(start + 90s);
    ASSERT_TRUE(settle("one"));
    EXPECT_EQ(provider->timelineCalls("a"), 2);
    EXPECT_EQ(showing("one"), "t2 now");
    // The second timeline was made at 90 seconds and asks for a reload 90 seconds later, hence
    // 180.
    EXPECT_EQ(scheduler.reloadDate("one"), start + 180s);
}

TEST_F(TimelineSchedulerTest, ReloadDateFollowsThePolicy)
{
    struct Row {
        const char* name;
        std::function<Timeline<FakeEntry>(WidgetTime now)> timeline;
        // Seconds from the unmoved clock to the expected reload; nullopt means that no reload is
        // planned.
        std::optional<std::chrono::seconds> reloadAfter;
    };

    const Row rows[] = {
        {"after a date",
         [](WidgetTime now) {
             return Timeline<FakeEntry>{{FakeEntry{now, "x"}}, ReloadPolicy::after(now + 300s)};
         },
         300s},
        {"at the end: the last entry's date",
         [](WidgetTime now) {
             // The later entry comes first in the list, so the expected 40 seconds shows that the
             // end is the latest date, not the last element.
             return Timeline<FakeEntry>{{FakeEntry{now + 40s, "y"}, FakeEntry{now, "x"}},
                                        ReloadPolicy::atEnd()};
         },
         40s},
        {"never",
         [](WidgetTime now) {
             return Timeline<FakeEntry>{{FakeEntry{now, "x"}}, ReloadPolicy::never()};
         },
         std::nullopt},
        {"a date already past waits the least delay",
         [](WidgetTime now) {
             // A reload date in the past would be due at once, and again after every answer, so
             // the minimum delay keeps the widget from fetching without pause.
             return Timeline<FakeEntry>{{FakeEntry{now, "x"}}, ReloadPolicy::after(now - 60s)};
         },
         TimelineScheduler::minimumReloadDelay},
        {"nothing at the end waits the least delay",
         [](WidgetTime) {
             return Timeline<FakeEntry>{{}, ReloadPolicy::atEnd()};
         },
         TimelineScheduler::minimumReloadDelay},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        provider->makeTimelines([&row](const std::optional<std::string>&, int, WidgetTime now) {
            return row.timeline(now);
        });
        const std::string id = "w" + std::to_string(index++);
        scheduler.add(id, WidgetFamily::systemSmall, configured(id));
        ASSERT_TRUE(settle(id));
        if (row.reloadAfter) {
            EXPECT_EQ(scheduler.reloadDate(id), clock.now() + *row.reloadAfter);
        } else {
            EXPECT_EQ(scheduler.reloadDate(id), std::nullopt);
        }
        // Removed before the next row, so that only one widget is scheduled at a time.
        scheduler.remove(id);
    }
}

TEST_F(TimelineSchedulerTest, AReloadRequestGivesEveryWidgetANewTimeline)
{
    for (const char* id : {"a", "b", "c"}) {
        // The id doubles as the entity, so the same string finds the widget in the scheduler and
        // its calls in the provider.
        scheduler.add(id, WidgetFamily::systemSmall, configured(id));
    }
    for (const char* id : {"a", "b", "c"}) {
        ASSERT_TRUE(settle(id));
    }
    scheduler.reloadAll();
    for (const char* id : {"a", "b", "c"}) {
        ASSERT_TRUE(settle(id));
        EXPECT_EQ(provider->timelineCalls(id), 2) << id;
        EXPECT_EQ(showing(id), std::string(id) + " #2");
    }
}

TEST_F(TimelineSchedulerTest, RequestsWhileATimelineRunsAreAnsweredByIt)
{
    scheduler.add("a", WidgetFamily::systemSmall, configured("a"));
    ASSERT_TRUE(settle("a"));
    // Held only after the first timeline is in, so the call that gets stuck is the second one.
    provider->hold("a");
    scheduler.reloadTimeline("a");
    ASSERT_TRUE(provider->waitUntilRunning("a", 1));
    scheduler.reloadTimeline("a");
    scheduler.reloadAll();
    clock.advanceTo(start + 130s); // the reload date of the first timeline passes as well
    provider->release("a");
    ASSERT_TRUE(settle("a"));
    // One call came from add and one from the first reload request. The two later requests and the
    // reload date, passed at 120 seconds, add none.
    EXPECT_EQ(provider->timelineCalls("a"), 2);
}

TEST_F(TimelineSchedulerTest, RequestsWhileTheSnapshotRunsGiveOneTimelineAfterIt)
{
    provider->hold("a");
    scheduler.add("a", WidgetFamily::systemSmall, configured("a"));
    ASSERT_TRUE(provider->waitUntilRunning("a", 1));
    scheduler.reloadTimeline("a");
    scheduler.reloadAll();
    provider->release("a");
    ASSERT_TRUE(settle("a"));
    // A timeline follows the snapshot anyway, so requests made in the meantime are covered by it
    // and do not add a second.
    EXPECT_EQ(provider->timelineCalls("a"), 1);
    EXPECT_EQ(showing("a"), "a #1");
}

TEST_F(TimelineSchedulerTest, WidgetsFetchAtTheSameTimeButEachOneCallAtATime)
{
    // Ten widgets held at once: the scheduler waits for none of them.
    const std::vector<std::string> keys{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    for (const std::string& key : keys) {
        provider->hold(key);
        scheduler.add(key, WidgetFamily::systemSmall, configured(key));
    }
    // No key is released until all ten calls are running, so a scheduler that waited for one
    // before starting the next would fail here.
    for (const std::string& key : keys) {
        ASSERT_TRUE(provider->waitUntilRunning(key, 1)) << key;
    }
    EXPECT_EQ(provider->mostRunningAtOnce(), static_cast<int>(keys.size()));

    // A storm of requests and new configurations while all are held.
    for (int round = 0; round < 5; ++round) {
        scheduler.reloadAll();
        // Texts such as "a:0" to "a:4" still belong to the held key "a", so replaced calls and new
        // ones are counted under one key.
        scheduler.reconfigure("a", configured("a:" + std::to_string(round)));
        scheduler.reloadTimeline("b");
        QCoreApplication::processEvents();
    }
    for (const std::string& key : keys) {
        provider->release(key);
    }
    for (const std::string& key : keys) {
        ASSERT_TRUE(settle(key));
    }
    EXPECT_EQ(provider->mostRunningAtOnceForOneKey(), 1);
    // Only the last configuration may win. The timeline number after the space is left out, since
    // it depends on how many calls had started before being replaced.
    EXPECT_EQ(showing("a").substr(0, 4), "a:4 ");
}

TEST_F(TimelineSchedulerTest, ASlowTimelineHoldsUpNoOtherWidget)
{
    scheduler.add("a", WidgetFamily::systemSmall, configured("a"));
    scheduler.add("b", WidgetFamily::systemSmall, configured("b"));
    ASSERT_TRUE(settle("a"));
    ASSERT_TRUE(settle("b"));
    provider->hold("a");
    scheduler.reloadAll();
    ASSERT_TRUE(provider->waitUntilRunning("a", 1));
    // Waits for the text of b alone, because a is held and would never settle at this point.
    ASSERT_TRUE(waitUntil([&] { return showing("b") == "b #2"; }));
    EXPECT_TRUE(scheduler.isFetching("a"));
    // The old entry stays on show until the new timeline arrives.
    EXPECT_EQ(showing("a"), "a #1");
    provider->release("a");
    ASSERT_TRUE(settle("a"));
    EXPECT_EQ(showing("a"), "a #2");
}

TEST_F(TimelineSchedulerTest, ANewConfigurationStopsTheRunningCallAndDropsItsAnswer)
{
    scheduler.add("a", WidgetFamily::systemSmall, configured("a"));
    ASSERT_TRUE(settle("a"));
    provider->hold("a");
    scheduler.reloadTimeline("a");
    ASSERT_TRUE(provider->waitUntilRunning("a", 1));
    scheduler.reconfigure("a", configured("a:new"));
    // The stopped call returns while the key is still held; the new one then waits its turn.
    ASSERT_TRUE(waitUntil([&] {
        // The four calls are the snapshot, timeline 1, the stopped timeline 2 and timeline 3 with
        // the new configuration. Reconfiguring brings no second snapshot, and the stopped call
        // keeps its number, hence "#3" below.
        const auto calls = provider->calls();
        return calls.size() == 4 && calls[2].stopped;
    }));
    provider->release("a");
    ASSERT_TRUE(settle("a"));

    const auto calls = provider->calls();
    ASSERT_EQ(calls.size(), 4U);
    EXPECT_EQ(calls[3].entity, "a:new");
    EXPECT_FALSE(calls[3].stopped);
    EXPECT_THAT(shown["a"], testing::Not(testing::Contains("stale")));
    EXPECT_EQ(showing("a"), "a:new #3");
}

TEST_F(TimelineSchedulerTest, RemovingAWidgetStopsItsCallAndForgetsIt)
{
    provider->hold("a");
    scheduler.add("a", WidgetFamily::systemSmall, configured("a"));
    ASSERT_TRUE(provider->waitUntilRunning("a", 1));
    scheduler.remove("a");
    // The key is never released in this test, so the call can end only by being stopped.
    ASSERT_TRUE(waitUntil([&] { return provider->calls().front().stopped; }));
    EXPECT_EQ(scheduler.currentEntry("a"), nullptr);
    // A timer left behind would later fire for an id the scheduler no longer knows.
    EXPECT_EQ(clock.pendingTimers(), 0U);
    // The stopped call's answer arrives for a widget that is gone.
    QCoreApplication::processEvents();
    // The snapshot stays the only call: the timeline that would normally follow it is not started.
    EXPECT_EQ(provider->calls().size(), 1U);
}

} // namespace
