// SPDX-License-Identifier: MIT
#pragma once

#include "TimelineProvider.h"
#include "WaitUntil.h"
#include "WidgetClock.h"
#include "WidgetDeclaration.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>

// A wall clock that moves only when the test says so, firing due timers in date order.
class FakeWidgetClock final : public WidgetClock {
public:
    explicit FakeWidgetClock(WidgetTime start);

    WidgetTime now() const override;
    std::unique_ptr<WidgetTimer> schedule(WidgetTime when, std::function<void()> fire) override;

    void advanceTo(WidgetTime when);

    void advance(std::chrono::milliseconds by) { advanceTo(now() + by); }

    // Timers not yet fired nor dropped.
    std::size_t pendingTimers() const;

private:
    struct Scheduled {
        WidgetTime when;
        std::function<void()> fire;
        bool live = true;
    };

    mutable std::mutex m_mutex;
    WidgetTime m_now;
    std::vector<std::shared_ptr<Scheduled>> m_scheduled;
};

// The entry of the fake widget: a text to show and the link it opens.
struct FakeEntry {
    WidgetTime date;
    std::string text;
};

// A provider whose calls a test can hold back and watch, each answered on a thread of its own.
// Every widget in these tests is configured with an entity "KEY" or "KEY:SUFFIX", where KEY names
// the placed widget; calls are counted per key.
class FakeProvider final : public TimelineProvider {
public:
    struct Call {
        std::string kind;
        std::optional<std::string> entity;
        bool stopped = false;
    };

    using TimelineMaker = std::function<Timeline<FakeEntry>(
        const std::optional<std::string>& entity, int number, WidgetTime now)>;

    explicit FakeProvider(const WidgetClock& clock);
    // Waits for the calls still under way.
    ~FakeProvider() override;

    WidgetEntry placeholder(const TimelineContext& context) const override;
    void snapshot(const WidgetConfiguration& configuration, const TimelineContext& context,
                  std::stop_token stop, EntryReply reply) const override;
    void timeline(const WidgetConfiguration& configuration, const TimelineContext& context,
                  std::stop_token stop, TimelineReply reply) const override;

    // Calls for the key wait until it is released or they are told to stop; a stopped call
    // answers "stale".
    void hold(const std::string& key);
    void release(const std::string& key);
    // By default: one entry "ENTITY #N" dated now, a new timeline wanted 120 s later.
    void makeTimelines(TimelineMaker maker);

    std::vector<Call> calls() const;
    int timelineCalls(const std::string& key) const;
    // Waits (up to a deadline) until this many calls for the key are under way at once.
    bool waitUntilRunning(const std::string& key, int count) const;
    int mostRunningAtOnce() const;
    int mostRunningAtOnceForOneKey() const;

private:
    static std::string keyOf(const std::optional<std::string>& entity);
    // Registers the call and waits while its key is held; false when it was told to stop.
    bool enter(const std::string& kind, const std::optional<std::string>& entity,
               const std::stop_token& stop) const;
    void leave(const std::optional<std::string>& entity) const;
    WidgetTimeline makeTimeline(const WidgetConfiguration& configuration, bool kept) const;

    const WidgetClock& m_clock;
    mutable std::mutex m_mutex;
    mutable std::condition_variable_any m_changed;
    std::set<std::string> m_held;
    TimelineMaker m_maker;
    mutable std::vector<Call> m_calls;
    mutable std::map<std::string, int> m_running;
    mutable int m_runningTotal = 0;
    mutable int m_mostAtOnce = 0;
    mutable int m_mostAtOnceForOneKey = 0;
    mutable std::vector<std::jthread> m_threads;
};

// A declaration around the fake provider: a label showing the entry's text, linking to
// "fake://TEXT-BEFORE-SPACE"; small and medium; one parameter with the entities "a", "b", "c".
WidgetDeclaration fakeDeclaration(std::shared_ptr<const FakeProvider> provider);

// The text of the entry a label of the fake view shows.
std::string fakeEntryText(const WidgetEntry& entry);
