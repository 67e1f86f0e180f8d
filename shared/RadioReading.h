// SPDX-License-Identifier: MIT
#pragma once

#include "Bytes.h"
#include "RadioStatus.h"
#include "RadioTrack.h"

#include <chrono>
#include <optional>
#include <string>

using RadioTime = std::chrono::system_clock::time_point;

// What the system shows for one station at one moment.
struct RadioReading {
    std::optional<RadioTrack> track;
    std::optional<RadioTime> checkedAt;
    RadioStatus status = RadioStatus::loading;
    std::optional<std::string> detail;
    // A small JPEG to draw, or none.
    std::optional<Bytes> artwork;

    bool operator==(const RadioReading&) const = default;

    // The demo reading: a made-up song with a notice that it is not on air.
    static const RadioReading& sample();
    // Shown before the first reading of a station arrives.
    static const RadioReading& loadingPlaceholder();
};
