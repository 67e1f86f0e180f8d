// SPDX-License-Identifier: MIT
#pragma once

#include "RadioReading.h"
#include "RadioStation.h"

#include <optional>
#include <stop_token>

// Where the application's readings come from: the reading pipeline and the reading cache.
class ReadingSource {
public:
    virtual ~ReadingSource() = default;

    // The whole pipeline for the station. Blocks on the network, so it runs on a worker thread;
    // calls for different refreshes may overlap. Never fails: every outcome is a reading.
    virtual RadioReading fetchReading(RadioStation station, std::stop_token stop) = 0;

    // The station's cached last good track as a lastKnown reading without detail; nothing when
    // the station has no usable entry. Quick enough for the GUI thread: no network.
    virtual std::optional<RadioReading> cachedReading(RadioStation station) = 0;
};
