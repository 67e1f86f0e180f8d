// SPDX-License-Identifier: MIT
#pragma once

#include "RadioStation.h"
#include "WidgetStation.h"
#include "WidgetTimeline.h"

#include <optional>
#include <string_view>

// The configuration of one placed widget: the station the user picked, if any.
struct RadioWidgetSettings {
    static constexpr std::string_view title = "放送局を選ぶ";
    static constexpr std::string_view selectedStationTitle = "放送局";

    // Empty for a widget whose station was never chosen.
    std::optional<WidgetStation> selectedStation;

    RadioWidgetSettings() = default;

    // What the host stored for a placed widget: the chosen id as it was stored.
    RadioWidgetSettings(const WidgetConfiguration& stored)
    {
        if (stored.entityId) {
            selectedStation = WidgetStation(*stored.entityId);
        }
    }

    // The station to show: an empty choice, or an id that names no station exactly, is J-WAVE.
    RadioStation resolvedStation() const;

    bool operator==(const RadioWidgetSettings&) const = default;
};
