// SPDX-License-Identifier: MIT
#pragma once

#include "RadioStation.h"

#include <optional>
#include <string>
#include <string_view>

// A station as the widget editor lists and stores it: only its raw value. The id is kept as it
// was stored, so a value that names no station survives the round trip and is drawn as J-WAVE.
struct WidgetStation {
    std::string id;

    explicit WidgetStation(std::string identifier)
        : id(std::move(identifier))
    {
    }

    explicit WidgetStation(RadioStation station)
        : id(rawValue(station))
    {
    }

    // The label for the kind of entity.
    static constexpr std::string_view typeName = "放送局";

    // "J-WAVE 81.3 FM"; "放送局不明" for an id that names no station.
    std::string title() const;

    // The station the id names exactly; nothing for any other text.
    std::optional<RadioStation> station() const { return RadioStations::fromRawValue(id); }

    bool operator==(const WidgetStation&) const = default;
};
