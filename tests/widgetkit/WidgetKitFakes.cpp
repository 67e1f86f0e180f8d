// SPDX-License-Identifier: MIT
#include "WidgetKitFakes.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

namespace {

// Keeps every click it gets, as a view with controls of its own would: the host must not let it
// have them.
class GreedyLabel final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // An accepted mouse event is not passed on to the parent widget, so a click that reached this
    // label would stop here.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

class FakeTimer final : public WidgetTimer {
public:
    explicit FakeTimer(std::function<void()> cancel)
        : m_cancel(std::move(cancel))
    {
    }

    // Destroying the timer is what cancels it. This also runs after the timer has fired, when
    // there is nothing left to cancel.
    ~FakeTimer() override { m_cancel(); }

private:
    std::function<void()> m_cancel;
};

class FakeQuery final : public EntityQuery {
public:
    // Answers in the order of the identifiers asked for. Unknown ones are left out, and one asked
    // for twice is found twice.
    std::vector<WidgetEntity> entities(const std::vector<std::string>& identifiers) const override
    {
        std::vector<WidgetEntity> found;
        for (const std::string& id : identifiers) {
            for (const WidgetEntity& entity : suggestedEntities()) {
                if (entity.id == id) {
                    found.push_back(entity);
                }
            }
        }
        return found;
    }

    std::vector<WidgetEntity> suggestedEntities() const override
    {
        return {{"a", "Entity A"}, {"b", "Entity B"}, {"c", "Entity C"}};
    }

    // Not the first suggestion, so a test can tell the default from a list that merely marks its
    // first row.
    WidgetEntity defaultResult() const override { return {"b", "Entity B"}; }
};

} // namespace

FakeWidgetClock::FakeWidgetClock(WidgetTime start)
    : m_now(start)
{
}

WidgetTime FakeWidgetClock::now() const
{
    std::lock_guard lock(m_mutex);
    return m_now;
}

std::unique_ptr<WidgetTimer> FakeWidgetClock::schedule(WidgetTime when, std::function<void()> fire)
{
    auto scheduled = std::make_shared<Scheduled>(Scheduled{when, std::move(fire)});
    {
        std::lock_guard lock(m_mutex);
        m_scheduled.push_back(scheduled);
    }
    // The timer holds the entry weakly. If the clock has already dropped it, lock() gives null and
    // the clock is not touched; otherwise the entry is only marked dead and is cleared out by a
    // later advance.
    return std::make_unique<FakeTimer>([this, weak = std::weak_ptr(scheduled)] {
        if (auto scheduled = weak.lock()) {
            std::lock_guard lock(m_mutex);
            scheduled->live = false;
        }
    });
}

// Fires due timers one at a time in order of time. With timers at 1 s and 3 s, an advance to 5 s
// sets the clock to 1 s and fires, then to 3 s and fires, then to 5 s. The search starts afresh
// each round, so a timer scheduled by a callback also fires in this call if it falls due by then.
void FakeWidgetClock::advanceTo(WidgetTime when)
{
    for (;;) {
        std::shared_ptr<Scheduled> due;
        {
            std::lock_guard lock(m_mutex);
            std::erase_if(m_scheduled, [](const auto& scheduled) { return !scheduled->live; });
            for (const auto& scheduled : m_scheduled) {
                // The strict comparison lets the timer scheduled first win when two have the same
                // time.
                if (scheduled->when <= when && (!due || scheduled->when < due->when)) {
                    due = scheduled;
                }
            }
            if (!due) {
                m_now = when;
                return;
            }
            // A timer whose time has already passed fires now, without turning the clock back.
            m_now = std::max(m_now, due->when);
            // Marked dead under the lock, so that the next round, or a nested advance from the
            // callback, does not pick it again.
            due->live = false;
        }
        auto fire = std::move(due->fire);
        // Called without the lock: a callback may ask for now() or schedule the next timer, and
        // both take the same mutex.
        fire();
    }
}

// Counts live entries only, since cancelled ones stay in the list until the next advance.
std::size_t FakeWidgetClock::pendingTimers() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<std::size_t>(
        std::count_if(m_scheduled.begin(), m_scheduled.end(),
                      [](const auto& scheduled) { return scheduled->live; }));
}

FakeProvider::FakeProvider(const WidgetClock& clock)
    : m_clock(clock)
    , m_maker([](const std::optional<std::string>& entity, int number, WidgetTime now) {
        // The second call for entity "a" gives the text "a #2", dated now, with a reload asked for
        // 120 seconds later.
        return Timeline<FakeEntry>{
            {FakeEntry{now, entity.value_or("none") + " #" + std::to_string(number)}},
            ReloadPolicy::after(now + std::chrono::seconds(120))};
    })
{
}

// Answers on the spot, without a thread, and does not appear in calls().
WidgetEntry FakeProvider::placeholder(const TimelineContext&) const
{
    return WidgetEntry(FakeEntry{m_clock.now(), "placeholder"});
}

FakeProvider::~FakeProvider()
{
    // The threads are moved out under the lock but joined after it is released, as they need the
    // mutex to finish. Joining does not stop a held call, because it waits on its caller's token:
    // release or stop it before the provider goes.
    std::vector<std::jthread> threads;
    {
        std::lock_guard lock(m_mutex);
        threads.swap(m_threads);
    }
}

// Returns at once and replies from a thread of its own. A stopped call replies too, with the text
// "stale", so a caller that fails to drop late answers shows it.
void FakeProvider::snapshot(const WidgetConfiguration& configuration, const TimelineContext&,
                            std::stop_token stop, EntryReply reply) const
{
    std::lock_guard lock(m_mutex);
    m_threads.emplace_back([this, configuration, stop, reply = std::move(reply)] {
        const bool kept = enter("snapshot", configuration.entityId, stop);
        leave(configuration.entityId);
        reply(WidgetEntry(
            FakeEntry{m_clock.now(),
                      kept ? "snapshot " + configuration.entityId.value_or("none") : "stale"}));
    });
}

void FakeProvider::timeline(const WidgetConfiguration& configuration, const TimelineContext&,
                            std::stop_token stop, TimelineReply reply) const
{
    std::lock_guard lock(m_mutex);
    m_threads.emplace_back([this, configuration, stop, reply = std::move(reply)] {
        const bool kept = enter("timeline", configuration.entityId, stop);
        // Leaves before replying, so whoever receives the answer no longer finds this call counted
        // as running.
        leave(configuration.entityId);
        reply(makeTimeline(configuration, kept));
    });
}

WidgetTimeline FakeProvider::makeTimeline(const WidgetConfiguration& configuration, bool kept) const
{
    if (!kept) {
        return {{WidgetEntry(FakeEntry{m_clock.now(), "stale"})}, ReloadPolicy::never()};
    }
    // Copied so that it can run without the lock: timelineCalls takes the same mutex, and the
    // maker is a test's own code.
    TimelineMaker maker;
    {
        std::lock_guard lock(m_mutex);
        maker = m_maker;
    }
    const Timeline<FakeEntry> typed =
        maker(configuration.entityId, timelineCalls(keyOf(configuration.entityId)), m_clock.now());
    WidgetTimeline timeline{{}, typed.policy};
    for (const FakeEntry& entry : typed.entries) {
        timeline.entries.emplace_back(entry);
    }
    return timeline;
}

// Calls for this key that enter from now on wait until release or their stop token; one that has
// already got past the wait is not held back.
void FakeProvider::hold(const std::string& key)
{
    std::lock_guard lock(m_mutex);
    m_held.insert(key);
}

void FakeProvider::release(const std::string& key)
{
    {
        std::lock_guard lock(m_mutex);
        m_held.erase(key);
    }
    m_changed.notify_all();
}

void FakeProvider::makeTimelines(TimelineMaker maker)
{
    std::lock_guard lock(m_mutex);
    m_maker = std::move(maker);
}

std::vector<FakeProvider::Call> FakeProvider::calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

int FakeProvider::timelineCalls(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(std::count_if(m_calls.begin(), m_calls.end(), [&](const Call& call) {
        return call.kind == "timeline" && keyOf(call.entity) == key;
    }));
}

// Held calls count as running, which lets a test wait until a call is under way before acting on
// it. Gives false after ten seconds.
bool FakeProvider::waitUntilRunning(const std::string& key, int count) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(10), [&] {
        auto found = m_running.find(key);
        return found != m_running.end() && found->second >= count;
    });
}

int FakeProvider::mostRunningAtOnce() const
{
    std::lock_guard lock(m_mutex);
    return m_mostAtOnce;
}

int FakeProvider::mostRunningAtOnceForOneKey() const
{
    std::lock_guard lock(m_mutex);
    return m_mostAtOnceForOneKey;
}

std::string FakeProvider::keyOf(const std::optional<std::string>& entity)
{
    if (!entity) {
        return "none";
    }
    // The part before the first colon: "a:1" and "a:2" share the key "a". Without a colon find
    // gives npos and substr keeps the whole text.
    return entity->substr(0, entity->find(':'));
}

bool FakeProvider::enter(const std::string& kind, const std::optional<std::string>& entity,
                         const std::stop_token& stop) const
{
    const std::string key = keyOf(entity);
    std::unique_lock lock(m_mutex);
    // An index and not a reference, because other calls may grow the vector while this one waits
    // without the lock.
    const std::size_t index = m_calls.size();
    m_calls.push_back(Call{kind, entity, false});
    ++m_runningTotal;
    const int runningForKey = ++m_running[key];
    m_mostAtOnce = std::max(m_mostAtOnce, m_runningTotal);
    m_mostAtOnceForOneKey = std::max(m_mostAtOnceForOneKey, runningForKey);
    // Wakes waitUntilRunning, which watches the counts just raised.
    m_changed.notify_all();
    // Gives the predicate's result, not the token's state: a call whose key is not held counts as
    // kept even if a stop was requested. Only a stop during a hold gives false.
    const bool released = m_changed.wait(lock, stop, [&] { return !m_held.contains(key); });
    if (!released) {
        m_calls[index].stopped = true;
    }
    return released;
}

void FakeProvider::leave(const std::optional<std::string>& entity) const
{
    {
        std::lock_guard lock(m_mutex);
        --m_runningTotal;
        --m_running[keyOf(entity)];
    }
    m_changed.notify_all();
}

std::string fakeEntryText(const WidgetEntry& entry)
{
    return entry.value<FakeEntry>().text;
}

WidgetDeclaration fakeDeclaration(std::shared_ptr<const FakeProvider> provider)
{
    WidgetDeclaration declaration;
    declaration.kind = "test.Fake";
    declaration.displayName = "Fake widget";
    declaration.description = "Shows what the fake provider says.";
    declaration.supportedFamilies = {WidgetFamily::systemSmall, WidgetFamily::systemMedium};
    declaration.contentMarginsEnabled = false;
    declaration.intent = ConfigurationIntent{
        "Choose an entity", EntityParameter{"Entity", std::make_shared<const FakeQuery>()}};
    declaration.provider = std::move(provider);
    declaration.view = [](const WidgetEntry& entry, WidgetFamily) {
        const QString text = QString::fromStdString(fakeEntryText(entry));
        auto label = std::make_unique<GreedyLabel>(text);
        label->setObjectName("fakeEntry");
        return WidgetContent{std::move(label), QUrl("fake://" + text.section(' ', 0, 0))};
    };
    return declaration;
}
