// SPDX-License-Identifier: MIT
#include "TimelineScheduler.h"

#include "QtText.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>

#include <QMetaObject>

namespace {

// Stable in date order, so entries of one date keep the provider's order.
void sortByDate(std::vector<WidgetEntry>& entries)
{
    // Both showDueEntries() and scheduleReload() rely on this order: the first splits the entries
    // at the current time, the second takes the last one as the end.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const WidgetEntry& a, const WidgetEntry& b) { return a.date < b.date; });
}

} // namespace

// Answers reach the scheduler through here from the provider's threads. Once the scheduler is
// gone nothing more is posted, and what was posted before goes with it.
struct TimelineScheduler::Mailbox {
    // Guards the pointer below, which the scheduler's destructor clears while provider threads may
    // be posting.
    std::mutex mutex;
    TimelineScheduler* scheduler = nullptr;

    void post(std::function<void(TimelineScheduler&)> finish)
    {
        // Held until the event is queued, so the scheduler cannot be destroyed between the null
        // check and the post.
        const std::lock_guard lock(mutex);
        if (scheduler != nullptr) {
            // Queued even when the provider answers on the scheduler's own thread before its call
            // returns. The finish functions therefore never run inside startCall(), and they touch
            // the instances only on the scheduler's thread.
            QMetaObject::invokeMethod(
                scheduler, [to = scheduler, finish = std::move(finish)] { finish(*to); },
                Qt::QueuedConnection);
        }
    }
};

// Each widget goes through the same cycle: add() shows a placeholder and asks for a snapshot,
// whose end starts the first timeline call, and each timeline sets the timers for its entries and
// for the next reload. An instance has at most one call running; requests made meanwhile are
// remembered in timelineWanted. The clock is held by reference and must outlive the scheduler.
TimelineScheduler::TimelineScheduler(std::shared_ptr<const TimelineProvider> provider,
                                     WidgetClock& clock, QObject* parent)
    : QObject(parent)
    , m_provider(std::move(provider))
    , m_clock(clock)
    , m_mailbox(std::make_shared<Mailbox>())
{
    m_mailbox->scheduler = this;
}

TimelineScheduler::~TimelineScheduler()
{
    {
        // The lock is released before the stops below. request_stop() runs stop callbacks on this
        // thread, and one that answers at once would lock this same mutex in post().
        const std::lock_guard lock(m_mailbox->mutex);
        m_mailbox->scheduler = nullptr;
    }
    for (auto& [id, instance] : m_instances) {
        instance.stop.request_stop();
    }
}

void TimelineScheduler::add(const std::string& id, WidgetFamily family,
                            WidgetConfiguration configuration)
{
    Instance& instance = m_instances[id];
    instance.family = family;
    instance.configuration = std::move(configuration);
    instance.shown = m_provider->placeholder(TimelineContext{family, false});
    // Set before the snapshot starts, so that continueWith() goes on to the timeline when the
    // snapshot ends, whether it succeeded or failed.
    instance.timelineWanted = true;
    Q_EMIT entryChanged(qText(id));
    startCall(id, instance, Call::snapshot);
}

void TimelineScheduler::remove(const std::string& id)
{
    auto found = m_instances.find(id);
    if (found == m_instances.end()) {
        return;
    }
    // The provider may still answer after this. With the instance erased, the finish functions
    // find no such id and drop the answer.
    found->second.stop.request_stop();
    m_instances.erase(found);
}

void TimelineScheduler::reconfigure(const std::string& id, WidgetConfiguration configuration)
{
    auto found = m_instances.find(id);
    if (found == m_instances.end()) {
        return;
    }
    Instance& instance = found->second;
    instance.configuration = std::move(configuration);
    // Marks the answer of a call already running as outdated: if it was started at generation 0,
    // it no longer matches generation 1 and its entries are not used.
    ++instance.generation;
    // The new call has to wait until the stopped one has answered, since a widget never has two
    // calls at once. The finish function then starts it through continueWith(), with the
    // configuration stored above.
    if (instance.running != Call::none) {
        instance.stop.request_stop();
        instance.timelineWanted = true;
        return;
    }
    startCall(id, instance, Call::timeline);
}

void TimelineScheduler::reloadTimeline(const std::string& id)
{
    auto found = m_instances.find(id);
    if (found == m_instances.end()) {
        return;
    }
    Instance& instance = found->second;
    // A timeline for the current configuration is already on its way, so a second request would
    // only repeat it.
    if (instance.running == Call::timeline && instance.runningGeneration == instance.generation) {
        return;
    }
    // What runs here is a snapshot, or a timeline for an earlier configuration. Neither satisfies
    // the request, so a timeline follows once it has answered.
    if (instance.running != Call::none) {
        instance.timelineWanted = true;
        return;
    }
    startCall(id, instance, Call::timeline);
}

void TimelineScheduler::reloadAll()
{
    // The ids are copied first so that no map iterator is held while reloadTimeline() calls into
    // the provider.
    std::vector<std::string> ids;
    for (const auto& [id, instance] : m_instances) {
        ids.push_back(id);
    }
    for (const std::string& id : ids) {
        reloadTimeline(id);
    }
}

const WidgetEntry* TimelineScheduler::currentEntry(const std::string& id) const
{
    auto found = m_instances.find(id);
    if (found == m_instances.end() || !found->second.shown) {
        return nullptr;
    }
    // Points into the instance, so the caller must not keep it across remove() or a change of the
    // shown entry.
    return &*found->second.shown;
}

bool TimelineScheduler::isFetching(const std::string& id) const
{
    auto found = m_instances.find(id);
    // A call that was told to stop still counts until its answer arrives.
    return found != m_instances.end() && found->second.running != Call::none;
}

std::optional<WidgetTime> TimelineScheduler::reloadDate(const std::string& id) const
{
    auto found = m_instances.find(id);
    if (found == m_instances.end()) {
        return std::nullopt;
    }
    // Also empty while a timeline call is running, since startCall() clears it, and after a
    // timeline whose policy is never.
    return found->second.reloadDate;
}

// The caller makes sure that no call is running for this instance. Success, failure and exceptions
// all come back as a posted finish function, which is what sets running back to none.
void TimelineScheduler::startCall(const std::string& id, Instance& instance, Call call)
{
    instance.running = call;
    instance.runningGeneration = instance.generation;
    // A stop request cannot be withdrawn, so each call gets a fresh source; reusing one from a
    // stopped call would cancel this one at once.
    instance.stop = std::stop_source();
    if (call == Call::timeline) {
        instance.timelineWanted = false;
        // The timeline about to come names its own reload date.
        instance.reloadTimer.reset();
        instance.reloadDate.reset();
    }

    const TimelineContext context{instance.family, false};
    const std::uint64_t generation = instance.generation;
    const std::stop_token stop = instance.stop.get_token();
    // Only the first answer of a call counts, whether the provider gave it or broke its promise.
    auto answered = std::make_shared<std::atomic_flag>();
    // The lambda shares ownership of the mailbox and the flag, so a provider thread may answer
    // after the scheduler is gone. If a provider answers and then throws, the flag is already set
    // and noAnswer() does nothing.
    auto answer = [mailbox = m_mailbox, answered](std::function<void(TimelineScheduler&)> finish) {
        if (!answered->test_and_set()) {
            mailbox->post(std::move(finish));
        }
    };
    // Without a timeline the next one is tried later; after a failed snapshot it follows.
    auto noAnswer = [answer, id, generation] {
        answer([id, generation](TimelineScheduler& self) {
            self.finishTimeline(id, generation, std::nullopt);
        });
    };

    if (call == Call::snapshot) {
        try {
            m_provider->snapshot(
                instance.configuration, context, stop, [answer, id, generation](WidgetEntry entry) {
                    answer([id, generation, entry = std::move(entry)](TimelineScheduler& self) {
                        self.finishSnapshot(id, generation, entry);
                    });
                });
        } catch (...) {
            noAnswer();
        }
        return;
    }
    try {
        m_provider->timeline(
            instance.configuration, context, stop,
            [answer, id, generation](WidgetTimeline timeline) {
                answer([id, generation, timeline = std::move(timeline)](TimelineScheduler& self) {
                    self.finishTimeline(id, generation, timeline);
                });
            });
    } catch (...) {
        noAnswer();
    }
}

void TimelineScheduler::finishSnapshot(const std::string& id, std::uint64_t generation,
                                       WidgetEntry entry)
{
    auto found = m_instances.find(id);
    if (found == m_instances.end()) {
        return;
    }
    Instance& instance = found->second;
    // Cleared even for an outdated answer, as otherwise the widget could never start another call.
    instance.running = Call::none;
    // A snapshot only fills the time before the first timeline entry; it must not replace an entry
    // from a timeline or show an earlier configuration.
    const bool show = generation == instance.generation && !instance.showsTimeline;
    if (show) {
        instance.shown = std::move(entry);
    }
    // Signals last: a slot may remove the widget.
    continueWith(id, instance);
    if (show) {
        Q_EMIT entryChanged(qText(id));
    }
    Q_EMIT callFinished(qText(id));
}

void TimelineScheduler::finishTimeline(const std::string& id, std::uint64_t generation,
                                       std::optional<WidgetTimeline> timeline)
{
    auto found = m_instances.find(id);
    if (found == m_instances.end()) {
        return;
    }
    Instance& instance = found->second;
    // Read before running is cleared. It is false when a failed snapshot arrives here through
    // noAnswer(), and then no retry is scheduled because continueWith() starts the wanted timeline
    // right away.
    const bool wasTimeline = instance.running == Call::timeline;
    instance.running = Call::none;
    if (generation == instance.generation && wasTimeline) {
        if (!timeline) {
            // A provider that threw: try again later instead of never.
            timeline = WidgetTimeline{{}, ReloadPolicy::after(m_clock.now() + minimumReloadDelay)};
        }
        sortByDate(timeline->entries);
        // Must come after the sort, whose last entry gives the atEnd date, and before the entries
        // are moved out on the next step.
        scheduleReload(id, instance, *timeline);
        instance.upcoming = std::move(timeline->entries);
    }
    // Signals last: a slot may remove the widget.
    continueWith(id, instance);
    if (generation == instance.generation && wasTimeline) {
        showDueEntries(id);
    }
    Q_EMIT callFinished(qText(id));
}

void TimelineScheduler::continueWith(const std::string& id, Instance& instance)
{
    // startCall() clears timelineWanted, so several requests made during one call lead to a single
    // further timeline.
    if (instance.running == Call::none && instance.timelineWanted) {
        startCall(id, instance, Call::timeline);
    }
}

void TimelineScheduler::showDueEntries(const std::string& id)
{
    auto found = m_instances.find(id);
    if (found == m_instances.end()) {
        return;
    }
    Instance& instance = found->second;
    const WidgetTime now = m_clock.now();
    // Finds the first entry still to come. With entries at 10:00, 10:05 and 10:30 and the time at
    // 10:07 this is the 10:30 one, so 10:05 is shown, 10:00 is skipped and both leave the list. An
    // entry dated exactly now counts as due.
    auto firstFuture = std::find_if(instance.upcoming.begin(), instance.upcoming.end(),
                                    [now](const WidgetEntry& entry) { return entry.date > now; });
    if (firstFuture != instance.upcoming.begin()) {
        instance.shown = *std::prev(firstFuture);
        instance.showsTimeline = true;
        instance.upcoming.erase(instance.upcoming.begin(), firstFuture);
        Q_EMIT entryChanged(qText(id));
    }
    instance.entryTimer.reset();
    if (!instance.upcoming.empty()) {
        instance.entryTimer =
            m_clock.schedule(instance.upcoming.front().date, [this, id] { showDueEntries(id); });
    }
}

void TimelineScheduler::scheduleReload(const std::string& id, Instance& instance,
                                       const WidgetTimeline& timeline)
{
    // Dropped first, so that a policy of never leaves neither a timer nor a date behind.
    instance.reloadTimer.reset();
    instance.reloadDate.reset();
    WidgetTime date;
    switch (timeline.policy.kind) {
    case ReloadPolicy::Kind::never:
        return;
    case ReloadPolicy::Kind::after:
        date = timeline.policy.date;
        break;
    case ReloadPolicy::Kind::atEnd:
        // A timeline without entries ends at once; the lower limit below then turns that into a
        // reload after minimumReloadDelay.
        date = timeline.entries.empty() ? m_clock.now() : timeline.entries.back().date;
        break;
    }
    // Keeps a provider that names a past or very near date from being called in a tight loop. A
    // date further off than the minimum delay is used unchanged.
    date = std::max(date, m_clock.now() + minimumReloadDelay);
    instance.reloadDate = date;
    instance.reloadTimer = m_clock.schedule(date, [this, id] { reloadTimeline(id); });
}
