// SPDX-License-Identifier: MIT
#include "WidgetStationQuery.h"

namespace {

// A comma goes before each part but the first, so no parts give an empty text and "a", "b" give
// "a,b".
std::string joined(std::span<const std::string> parts)
{
    std::string text;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        if (index > 0) {
            text += ',';
        }
        text += parts[index];
    }
    return text;
}

} // namespace

std::vector<WidgetStation>
WidgetStationQuery::entities(std::span<const std::string> identifiers) const
{
    // Logged before the filtering below, so an id that names no station still shows in the log
    // though the result lacks it.
    m_log.log("Station IDs requested: " + joined(identifiers));
    std::vector<WidgetStation> found;
    for (const std::string& identifier : identifiers) {
        if (const std::optional<RadioStation> station = RadioStations::fromRawValue(identifier)) {
            found.emplace_back(*station);
        }
    }
    return found;
}

std::vector<WidgetStation> WidgetStationQuery::suggestedEntities() const
{
    std::vector<WidgetStation> stations;
    // Gathered beside the stations in the same loop, only for the log line.
    std::vector<std::string> ids;
    for (RadioStation station : RadioStations::allCases) {
        stations.emplace_back(station);
        ids.emplace_back(rawValue(station));
    }
    m_log.log("Picker station IDs: " + joined(ids));
    return stations;
}

WidgetStation WidgetStationQuery::defaultResult() const
{
    // A fixed station, not the first of the catalogue, so reordering that leaves it unchanged.
    return WidgetStation(RadioStation::jWave);
}
