// SPDX-License-Identifier: MIT
#include "RadioTimeline.h"

#include "RadioClient.h"
#include "RadioStatus.h"

#include <stdexcept>
#include <string>

RadioTimeline::RadioTimeline(std::shared_ptr<const RadioServices> services, Logger log)
    : m_services(std::move(services))
    , m_log(std::move(log))
{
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

Timeline<RadioEntry> RadioTimeline::timeline(const RadioWidgetSettings& configuration,
                                             const TimelineContext&, std::stop_token stop) const
{
    m_log.log("Configured station ID: " +
              (configuration.selectedStation ? configuration.selectedStation->id : "unset"));
    const RadioStation station = configuration.resolvedStation();
    const std::string id(rawValue(station));
    m_log.log("Timeline requested: " + id);

    RadioReading reading = m_readings->read(station, std::move(stop));
    const RadioTime date = m_services->now();
    m_log.log("Timeline returned: " + id + ", status=" + std::string(statusLabel(reading.status)));

    const RadioTime reloadAt = date + refreshInterval;
    m_log.log("Requested next refresh in " + std::to_string(refreshInterval.count()) + "s: " + id);
    return {.entries = {{.date = date, .reading = std::move(reading), .station = station}},
            .policy = ReloadPolicy::after(reloadAt)};
}
