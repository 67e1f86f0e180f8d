// SPDX-License-Identifier: MIT
#pragma once

#include "LoopTimer.h"
#include "MemoryDefaultsStore.h"
#include "MemoryLogSink.h"
#include "RadioPanels.h"
#include "ReadingSource.h"
#include "RecordingLinkOpener.h"
#include "TemporaryDirectory.h"
#include "WidgetCenter.h"

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>

// The wall clock and the loop's timer in one, so that a test moves time and the loop follows:
// advancing past the timer's due time fires it at that moment.
class VirtualClock final : public LoopTimer {
public:
    RadioTime now() const { return m_now; }

    void start(std::chrono::seconds delay, std::function<void()> fired) override
    {
        m_delays.push_back(delay);
        m_due = m_now + delay;
        m_fired = std::move(fired);
    }

    void advance(std::chrono::seconds by)
    {
        const RadioTime target = m_now + by;
        while (m_fired && m_due && *m_due <= target) {
            m_now = *m_due;
            m_due.reset();
            std::function<void()> fired = std::move(m_fired);
            m_fired = nullptr;
            fired();
        }
        m_now = target;
    }

    // A clock that jumps, as the wall clock does when it is set.
    void set(RadioTime time) { m_now = time; }

    // Every delay the loop asked for, in order.
    const std::vector<std::chrono::seconds>& delays() const { return m_delays; }

private:
    RadioTime m_now = RadioTime(std::chrono::hours(24 * 365 * 50));
    std::optional<RadioTime> m_due;
    std::function<void()> m_fired;
    std::vector<std::chrono::seconds> m_delays;
};

// Readings by script: each fetch takes the next queued reading for its station, or a live one.
class ScriptedSource final : public ReadingSource {
public:
    struct Call {
        RadioStation station;
        bool stopRequested;
        std::thread::id thread;
    };

    RadioReading fetchReading(RadioStation station, std::stop_token stop) override
    {
        const std::lock_guard lock(m_mutex);
        m_calls.push_back({station, stop.stop_requested(), std::this_thread::get_id()});
        std::deque<RadioReading>& queued = m_answers[station];
        if (queued.empty()) {
            return live(station);
        }
        RadioReading reading = std::move(queued.front());
        queued.pop_front();
        return reading;
    }

    std::optional<RadioReading> cachedReading(RadioStation station) override
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_cache.find(station);
        if (found == m_cache.end()) {
            return std::nullopt;
        }
        return found->second;
    }

    void answer(RadioStation station, RadioReading reading)
    {
        const std::lock_guard lock(m_mutex);
        m_answers[station].push_back(std::move(reading));
    }

    // Readings with these statuses, in order.
    void answer(RadioStation station, const std::vector<RadioStatus>& statuses)
    {
        for (RadioStatus status : statuses) {
            answer(station, withStatus(status));
        }
    }

    void cache(RadioStation station, RadioReading reading)
    {
        const std::lock_guard lock(m_mutex);
        m_cache[station] = std::move(reading);
    }

    std::vector<Call> calls() const
    {
        const std::lock_guard lock(m_mutex);
        return m_calls;
    }

    static RadioReading live(RadioStation station, std::string title = "Song")
    {
        RadioReading reading;
        reading.track = RadioTrack{std::move(title), "Artist", "12:00", std::nullopt};
        reading.status = RadioStatus::live;
        reading.detail = std::string(rawValue(station));
        return reading;
    }

    static RadioReading withStatus(RadioStatus status)
    {
        RadioReading reading = live(RadioStation::jWave);
        reading.status = status;
        return reading;
    }

private:
    mutable std::mutex m_mutex;
    std::map<RadioStation, std::deque<RadioReading>> m_answers;
    std::map<RadioStation, RadioReading> m_cache;
    std::vector<Call> m_calls;
};

class RecordingWidgetCenter final : public WidgetCenter {
public:
    void reloadTimelines(const std::string& kind) override
    {
        kinds.push_back(kind);
        if (onReload) {
            onReload();
        }
    }

    std::vector<std::string> kinds;
    std::function<void()> onReload;
};

// The model with every seam replaced. Fetches wait in a queue until the test lets them run, so
// "a fetch in flight" is a queued job, and nothing ever waits on real time.
struct PanelsHarness {
    MemoryDefaultsStore store;
    ScriptedSource source;
    VirtualClock clock;
    RecordingWidgetCenter widgets;
    RecordingLinkOpener links;
    std::shared_ptr<MemoryLogSink> log = std::make_shared<MemoryLogSink>();
    BundleInfo bundle{.shortVersion = "1.0", .buildNumber = std::nullopt};
    TemporaryDirectory covers;
    std::deque<std::function<void()>> jobs;
    // The model's store in place of `store`, when set: one that wraps it, say.
    DefaultsStore* defaults = nullptr;

    PanelServices services()
    {
        return PanelServices{
            .defaults = defaults != nullptr ? *defaults : store,
            .source = source,
            .timer = clock,
            .widgetCenter = widgets,
            .linkOpener = links,
            .now = [this] { return clock.now(); },
            .logSink = log,
            .bundle = bundle,
            .settings = RadioSettings::builtIn(),
            .coversDirectory = covers.path(),
            .runInBackground =
                [this](std::function<void()> job) { jobs.push_back(std::move(job)); },
        };
    }

    std::unique_ptr<RadioPanels> make(PanelViews views = {})
    {
        return std::make_unique<RadioPanels>(services(), std::move(views));
    }

    // Lets every fetch in flight finish and hands its result back to the model.
    void finishFetches()
    {
        while (!jobs.empty()) {
            std::function<void()> job = std::move(jobs.front());
            jobs.pop_front();
            job();
        }
        QCoreApplication::processEvents();
    }

    std::size_t fetchCount() const { return source.calls().size() + jobs.size(); }
};
