// SPDX-License-Identifier: MIT
#include "EntryJson.h"

#include "JsonOutput.h"
#include "ProgramContract.h"

// Turns widget entries, timelines and the station list into JSON whose keys keep the order written
// here; the station is erased from the reading because the entry itself names it.
nlohmann::ordered_json entryJson(const RadioEntry& entry)
{
    nlohmann::ordered_json reading = readingJson(entry.station, entry.reading);
    reading.erase("station");
    return {{"date", utcTimestamp(entry.date)},
            {"station", rawValue(entry.station)},
            {"url", stationLink(entry.station)},
            {"reading", std::move(reading)}};
}

nlohmann::ordered_json timelineJson(const Timeline<RadioEntry>& timeline)
{
    // Made an array explicitly, so that a timeline without entries gives [] and not null.
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (const RadioEntry& entry : timeline.entries) {
        entries.push_back(entryJson(entry));
    }
    // A default-made value is null and stays so unless the policy is to reload after a date.
    nlohmann::ordered_json reloadAt;
    if (timeline.policy.kind == ReloadPolicy::Kind::after) {
        reloadAt = utcTimestamp(timeline.policy.date);
    }
    return {{"entries", std::move(entries)}, {"reloadAt", std::move(reloadAt)}};
}

nlohmann::ordered_json stationsJson(const std::vector<WidgetStation>& stations)
{
    // As above, no stations must give [], not null.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const WidgetStation& station : stations) {
        list.push_back({{"id", station.id}, {"title", station.title()}});
    }
    return list;
}
