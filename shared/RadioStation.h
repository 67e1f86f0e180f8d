// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

enum class RadioStation { jWave, tokyoFM, interFM };

namespace RadioStations {

// Every station list and menu follows this order.
inline constexpr std::array<RadioStation, 3> allCases{RadioStation::jWave, RadioStation::tokyoFM,
                                                      RadioStation::interFM};

// Exact, case-sensitive lookup: "jWave", "tokyoFM", "interFM".
std::optional<RadioStation> fromRawValue(std::string_view rawValue);

} // namespace RadioStations

std::string_view rawValue(RadioStation station);
std::string_view displayName(RadioStation station);
std::string_view frequency(RadioStation station);
// The page path on the station's host: "/songlist/", "/" or "/search".
std::string_view pagePath(RadioStation station);

// A station hashes as its raw value does.
template <>
struct std::hash<RadioStation> {
    std::size_t operator()(RadioStation station) const noexcept
    {
        return std::hash<std::string_view>{}(rawValue(station));
    }
};
