#include "EntryJson.h"

#include "JsonOutput.h"
#include "WidgetURL.h"

nlohmann::ordered_json entryJson(const RadioEntry& entry)
{
    nlohmann::ordered_json reading = readingJson(entry.station, entry.reading);
    reading.erase("station");
    return {{"date", utcTimestamp(entry.date)},
            {"station", rawValue(entry.station)},
            {"url", widgetURL(entry.station)},
            {"reading", std::move(reading)}};
}

nlohmann::ordered_json timelineJson(const RadioTimeline::Timeline& timeline)
{
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (const RadioEntry& entry : timeline.entries) {
        entries.push_back(entryJson(entry));
    }
    return {{"entries", std::move(entries)}, {"reloadAt", utcTimestamp(timeline.reloadAt)}};
}

nlohmann::ordered_json stationsJson(const std::vector<WidgetStation>& stations)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const WidgetStation& station : stations) {
        list.push_back({{"id", station.id}, {"title", station.title()}});
    }
    return list;
}
