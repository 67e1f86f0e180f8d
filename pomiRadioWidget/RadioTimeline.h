// SPDX-License-Identifier: MIT
#pragma once

#include "Logger.h"
#include "RadioEntry.h"
#include "RadioServices.h"
#include "RadioWidgetSettings.h"
#include "StationReadings.h"
#include "WidgetTimeline.h"

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

// What the widget host asks for one placed widget. Keeps nothing between calls: every timeline
// reads afresh through the pipeline, which falls back on this program's own reading cache. The
// timelines of widgets that show the same station at the same time share one reading; copies of
// a provider share its readings and the one worker thread they are made on.
class RadioTimeline {
public:
    // The same for every status: a failing station is not asked less often.
    static constexpr std::chrono::seconds refreshInterval{120};

    RadioTimeline(std::shared_ptr<const RadioServices> services, Logger log);

    // The sample reading on J-WAVE, whatever the configuration; no network, no storage.
    RadioEntry placeholder(const TimelineContext& context = {}) const;
    // A preview shows the sample reading; otherwise the station's cached track, or a bare
    // loading reading when there is none. Never touches the network.
    RadioEntry snapshot(const RadioWidgetSettings& configuration,
                        const TimelineContext& context = {}, std::stop_token stop = {}) const;
    // One entry with the station's reading as the pipeline gives it (with the widget's shorter
    // time limits), dated when the reading came back, and a reload after refreshInterval; a
    // timeline asked for while that station is being read gets that reading. Returns at once and
    // hands the timeline to reply on the readings' worker thread.
    void timeline(const RadioWidgetSettings& configuration, const TimelineContext& context,
                  std::stop_token stop, std::function<void(Timeline<RadioEntry>)> reply) const;
    // The same, waiting for the timeline.
    Timeline<RadioEntry> timeline(const RadioWidgetSettings& configuration,
                                  const TimelineContext& context = {},
                                  std::stop_token stop = {}) const;

private:
    std::shared_ptr<const RadioServices> m_services;
    Logger m_log;
    std::shared_ptr<StationReadings> m_readings;
};
