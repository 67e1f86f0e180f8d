// SPDX-License-Identifier: MIT
#include "RadioTimeline.h"

#include "RadioClient.h"
#include "RadioStatus.h"

#include <future>
#include <stdexcept>
#include <string>

// Answers the widget host's requests with entries that pair a reading, a station and a date. The
// placeholder and the snapshot are built on the calling thread, while a timeline is queued with
// StationReadings and answered on its worker thread. The waiting timeline is the asynchronous one
// with a promise as its reply.
RadioTimeline::RadioTimeline(std::shared_ptr<const RadioServices> services, Logger log)
    : m_services(std::move(services))
    , m_log(std::move(log))
{
    // Refused at construction, as otherwise a null pointer would first show at m_services->now().
    if (!m_services) {
        throw std::invalid_argument("RadioTimeline needs its services");
    }
    m_readings = std::make_shared<StationReadings>(m_services);
}

RadioEntry RadioTimeline::placeholder(const TimelineContext&) const
{
    return {.date = m_services->now(),
            .reading = RadioReading::sample(),
            .station = RadioStation::jWave};
}

RadioEntry RadioTimeline::snapshot(const RadioWidgetSettings& configuration,
                                   const TimelineContext& context, std::stop_token) const
{
    const RadioStation station = configuration.resolvedStation();
    RadioReading reading;
    if (context.isPreview) {
        reading = RadioReading::sample();
    } else {
        // A reading default-constructs to status loading with nothing else, which is what a
        // station without a cache entry shows; the loading placeholder would add its detail.
        reading = RadioClient(station, true, m_services)
                      .cachedReading(std::nullopt)
                      .value_or(RadioReading{});
    }
    return {.date = m_services->now(), .reading = std::move(reading), .station = station};
}

void RadioTimeline::timeline(const RadioWidgetSettings& configuration, const TimelineContext&,
                             std::stop_token stop,
                             std::function<void(Timeline<RadioEntry>)> reply) const
{
    // Logs the id as it was stored, before it is resolved: a widget that was never configured logs
    // "unset" here and J-WAVE's raw value on the next line.
    m_log.log("Configured station ID: " +
              (configuration.selectedStation ? configuration.selectedStation->id : "unset"));
    const RadioStation station = configuration.resolvedStation();
    m_log.log("Timeline requested: " + std::string(rawValue(station)));

    // The callback copies the services and the log instead of capturing this: the provider that
    // asked may be gone while a copy of it keeps the readings, and so this callback, alive.
    m_readings->read(
        station, std::move(stop),
        [services = m_services, log = m_log, station,
         reply = std::move(reply)](RadioReading reading) {
            const std::string id(rawValue(station));
            const RadioTime date = services->now();
            log.log("Timeline returned: " + id +
                    ", status=" + std::string(statusLabel(reading.status)));
            // Counted from the entry's own date: asked for at 12:00:00 and read by 12:00:10, the
            // entry is dated 12:00:10 and reloads at 12:02:10.
            const RadioTime reloadAt = date + refreshInterval;
            log.log("Requested next refresh in " + std::to_string(refreshInterval.count()) +
                    "s: " + id);
            reply({.entries = {{.date = date, .reading = std::move(reading), .station = station}},
                   .policy = ReloadPolicy::after(reloadAt)});
        });
}

Timeline<RadioEntry> RadioTimeline::timeline(const RadioWidgetSettings& configuration,
                                             const TimelineContext& context,
                                             std::stop_token stop) const
{
    // Shared with the reply, which may still be on its way out when the answer is taken.
    auto answer = std::make_shared<std::promise<Timeline<RadioEntry>>>();
    std::future<Timeline<RadioEntry>> answered = answer->get_future();
    timeline(configuration, context, std::move(stop),
             [answer](Timeline<RadioEntry> timeline) { answer->set_value(std::move(timeline)); });
    // Blocks until the worker replies, so a reply of the same readings must not call this: the
    // worker would wait for itself.
    return answered.get();
}
