// SPDX-License-Identifier: MIT
#pragma once

#include "Logger.h"
#include "WidgetStation.h"

#include <span>
#include <string>
#include <vector>

// Lists the stations for the widget editor and turns stored ids back into stations. Holds
// nothing but the logger, so calls may run at the same time.
class WidgetStationQuery {
public:
    explicit WidgetStationQuery(Logger log)
        : m_log(std::move(log))
    {
    }

    // The stations the ids name, in the order given, duplicates kept; ids that name no station
    // are dropped.
    std::vector<WidgetStation> entities(std::span<const std::string> identifiers) const;
    // Every station in catalogue order.
    std::vector<WidgetStation> suggestedEntities() const;
    // J-WAVE.
    WidgetStation defaultResult() const;

private:
    Logger m_log;
};
