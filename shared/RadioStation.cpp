// SPDX-License-Identifier: MIT
#include "RadioStation.h"

namespace {

// Keeps the fixed facts of each station in one table and answers every lookup from it. The
// accessors index the table by the enum's value, while fromRawValue searches it by name.
struct StationInfo {
    std::string_view rawValue;
    std::string_view displayName;
    std::string_view frequency;
    std::string_view pagePath;
};

// The rows must stay in the order of the RadioStation enum, because info uses the enum value as
// the index: interFM is 2 and reads the third row. The views point at string literals, so they
// stay valid for the whole run.
constexpr std::array<StationInfo, 3> stationInfos{{
    {"jWave", "J-WAVE", "81.3 FM", "/songlist/"},
    {"tokyoFM", "TOKYO FM", "80.0 FM", "/"},
    {"interFM", "interfm", "89.7 FM", "/search"},
}};

const StationInfo& info(RadioStation station)
{
    return stationInfos[static_cast<std::size_t>(station)];
}

} // namespace

std::optional<RadioStation> RadioStations::fromRawValue(std::string_view rawValue)
{
    for (RadioStation station : allCases) {
        if (info(station).rawValue == rawValue) {
            return station;
        }
    }
    return std::nullopt;
}

std::string_view rawValue(RadioStation station)
{
    return info(station).rawValue;
}

std::string_view displayName(RadioStation station)
{
    return info(station).displayName;
}

std::string_view frequency(RadioStation station)
{
    return info(station).frequency;
}

std::string_view pagePath(RadioStation station)
{
    return info(station).pagePath;
}
