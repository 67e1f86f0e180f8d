// SPDX-License-Identifier: MIT
#include "TimelineScheduler.h"

#include "QtText.h"

#include <algorithm>
#include <exception>

#include <QMetaObject>
#include <QPointer>

namespace {

// Stable in date order, so entries of one date keep the provider's order.
void sortByDate(std::vector<WidgetEntry>& entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const WidgetEntry& a, const WidgetEntry& b) { return a.date < b.date; });
}

} // namespace

TimelineScheduler::TimelineScheduler(std::shared_ptr<const TimelineProvider> provider,
                                     WidgetClock& clock, QObject* parent)
    : QObject(parent)
    , m_provider(std::move(provider))
    , m_clock(clock)
{
    // Idle threads end after the pool's expiry, so threads held in reserve cost nothing.
    m_pool.setMaxThreadCount(minimumThreads);
}

TimelineScheduler::~TimelineScheduler()
{
    for (auto& [id, instance] : m_instances) {
        instance.stop.request_stop();
    }
    m_pool.waitForDone();
}

void TimelineScheduler::add(const std::string& id, WidgetFamily family,
                            WidgetConfiguration configuration)
{
    Instance& instance = m_instances[id];
    // A thread for every widget: one widget's slow call never queues another's behind it.
    m_pool.setMaxThreadCount(std::max(minimumThreads, static_cast<int>(m_instances.size())));
    instance.family = family;
    instance.configuration = std::move(configuration);
    instance.shown = m_provider->placeholder(TimelineContext{family, false});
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
    ++instance.generation;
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
    if (instance.running == Call::timeline && instance.runningGeneration == instance.generation) {
        return;
    }
    if (instance.running != Call::none) {
        instance.timelineWanted = true;
        return;
    }
    startCall(id, instance, Call::timeline);
}

void TimelineScheduler::reloadAll()
{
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
    return &*found->second.shown;
}

bool TimelineScheduler::isFetching(const std::string& id) const
{
    auto found = m_instances.find(id);
    return found != m_instances.end() && found->second.running != Call::none;
}

std::optional<WidgetTime> TimelineScheduler::reloadDate(const std::string& id) const
{
    auto found = m_instances.find(id);
    if (found == m_instances.end()) {
        return std::nullopt;
    }
    return found->second.reloadDate;
}

void TimelineScheduler::startCall(const std::string& id, Instance& instance, Call call)
{
    instance.running = call;
    instance.runningGeneration = instance.generation;
    instance.stop = std::stop_source();
    if (call == Call::timeline) {
        instance.timelineWanted = false;
        // The timeline about to come names its own reload date.
        instance.reloadTimer.reset();
        instance.reloadDate.reset();
    }

    const TimelineContext context{instance.family, false};
    const WidgetConfiguration configuration = instance.configuration;
    const std::uint64_t generation = instance.generation;
    const std::stop_token stop = instance.stop.get_token();
    QPointer<TimelineScheduler> self(this);
    auto provider = m_provider;

    m_pool.start([=] {
        if (call == Call::snapshot) {
            std::optional<WidgetEntry> entry;
            try {
                entry = provider->snapshot(configuration, context, stop);
            } catch (...) {
                // A provider that breaks its promise costs the snapshot only: the timeline
                // follows.
            }
            QMetaObject::invokeMethod(
                self,
                [self, id, generation, entry = std::move(entry)]() mutable {
                    if (!self) {
                        return;
                    }
                    if (entry) {
                        self->finishSnapshot(id, generation, std::move(*entry));
                    } else {
                        self->finishTimeline(id, generation, std::nullopt);
                    }
                },
                Qt::QueuedConnection);
            return;
        }
        std::optional<WidgetTimeline> timeline;
        try {
            timeline = provider->timeline(configuration, context, stop);
        } catch (...) {
        }
        QMetaObject::invokeMethod(
            self,
            [self, id, generation, timeline = std::move(timeline)]() mutable {
                if (self) {
                    self->finishTimeline(id, generation, std::move(timeline));
                }
            },
            Qt::QueuedConnection);
    });
}

void TimelineScheduler::finishSnapshot(const std::string& id, std::uint64_t generation,
                                       WidgetEntry entry)
{
    auto found = m_instances.find(id);
    if (found == m_instances.end()) {
        return;
    }
    Instance& instance = found->second;
    instance.running = Call::none;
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
    const bool wasTimeline = instance.running == Call::timeline;
    instance.running = Call::none;
    if (generation == instance.generation && wasTimeline) {
        if (!timeline) {
            // A provider that threw: try again later instead of never.
            timeline = WidgetTimeline{{}, ReloadPolicy::after(m_clock.now() + minimumReloadDelay)};
        }
        sortByDate(timeline->entries);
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
        date = timeline.entries.empty() ? m_clock.now() : timeline.entries.back().date;
        break;
    }
    date = std::max(date, m_clock.now() + minimumReloadDelay);
    instance.reloadDate = date;
    instance.reloadTimer = m_clock.schedule(date, [this, id] { reloadTimeline(id); });
}
