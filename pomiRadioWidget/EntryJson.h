// SPDX-License-Identifier: MIT
#pragma once

#include "RadioEntry.h"
#include "RadioTimeline.h"
#include "WidgetStation.h"

#include <vector>

#include <nlohmann/json.hpp>

// {"date":…,"station":"jWave","url":"pomionair://station/jWave","reading":{…}}, the reading with
// the fields that pomi now --json prints, except the station.
nlohmann::ordered_json entryJson(const RadioEntry& entry);
// {"entries":[…],"reloadAt":…}; reloadAt is null for a timeline that names no reload date.
nlohmann::ordered_json timelineJson(const Timeline<RadioEntry>& timeline);
// [{"id":…,"title":…},…]
nlohmann::ordered_json stationsJson(const std::vector<WidgetStation>& stations);
