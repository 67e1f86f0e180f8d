// SPDX-License-Identifier: MIT
#pragma once

#include "TimelineProvider.h"
#include "WidgetClock.h"
#include "WidgetTimeline.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <QObject>

// Decides, for every placed widget, which entry it shows and when its provider is asked for the
// next one: the placeholder at once, then a snapshot, then timelines; each entry from its date;
// a new timeline once the reload policy's date has passed, or on request. Provider calls for
// different widgets may be under way at the same time; one widget never has two at once, and a
// timeline asked for while one runs is answered by that one. Lives on the GUI thread and starts
// no thread: the provider answers on its own and the answers are taken on this thread.
class TimelineScheduler final : public QObject {
    Q_OBJECT

public:
    // A reload date closer than this to the end of the timeline call that named it is moved out
    // to it, so that a provider naming a past date cannot keep the host busy in a loop.
    static constexpr std::chrono::seconds minimumReloadDelay{5};

    TimelineScheduler(std::shared_ptr<const TimelineProvider> provider, WidgetClock& clock,
                      QObject* parent = nullptr);
    // Asks running calls to stop; their answers, whenever they come, are dropped.
    ~TimelineScheduler() override;

    // Shows the placeholder at once, then asks for a snapshot and then a timeline.
    void add(const std::string& id, WidgetFamily family, WidgetConfiguration configuration);
    void remove(const std::string& id);
    // A running call for the old configuration is stopped and its answer dropped; a new timeline
    // follows.
    void reconfigure(const std::string& id, WidgetConfiguration configuration);
    void reloadTimeline(const std::string& id);
    void reloadAll();

    // What the widget shows now; null for an id not added.
    const WidgetEntry* currentEntry(const std::string& id) const;
    // Whether a provider call for the widget is under way.
    bool isFetching(const std::string& id) const;
    // When the widget's next timeline is due, if one is scheduled.
    std::optional<WidgetTime> reloadDate(const std::string& id) const;

Q_SIGNALS:
    // The widget's current entry changed (or was shown for the first time).
    void entryChanged(const QString& id);
    // A provider call for the widget finished, its answer applied or dropped.
    void callFinished(const QString& id);

private:
    enum class Call { none, snapshot, timeline };

    struct Instance {
        WidgetFamily family = WidgetFamily::systemSmall;
        WidgetConfiguration configuration;
        std::optional<WidgetEntry> shown;
        // Set once a timeline entry is on show: a late snapshot must not cover it.
        bool showsTimeline = false;
        // Entries of the last timeline not yet due, in date order.
        std::vector<WidgetEntry> upcoming;
        Call running = Call::none;
        // Counts configurations; a call started under an older one is dropped when it returns.
        std::uint64_t generation = 0;
        std::uint64_t runningGeneration = 0;
        std::stop_source stop;
        bool timelineWanted = false;
        std::unique_ptr<WidgetTimer> entryTimer;
        std::unique_ptr<WidgetTimer> reloadTimer;
        std::optional<WidgetTime> reloadDate;
    };

    struct Mailbox;

    void startCall(const std::string& id, Instance& instance, Call call);
    void finishSnapshot(const std::string& id, std::uint64_t generation, WidgetEntry entry);
    void finishTimeline(const std::string& id, std::uint64_t generation,
                        std::optional<WidgetTimeline> timeline);
    // Starts the wanted timeline, if any, once the instance is idle.
    void continueWith(const std::string& id, Instance& instance);
    void showDueEntries(const std::string& id);
    void scheduleReload(const std::string& id, Instance& instance, const WidgetTimeline& timeline);

    std::shared_ptr<const TimelineProvider> m_provider;
    WidgetClock& m_clock;
    std::map<std::string, Instance> m_instances;
    // Where the provider's answers come in from its threads; shared with every call under way.
    std::shared_ptr<Mailbox> m_mailbox;
};
