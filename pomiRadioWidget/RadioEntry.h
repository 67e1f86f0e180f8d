// SPDX-License-Identifier: MIT
#pragma once

#include "RadioReading.h"
#include "RadioStation.h"

// One thing for the widget to show: a reading of a station, from its date on.
struct RadioEntry {
    RadioTime date;
    RadioReading reading;
    RadioStation station = RadioStation::jWave;

    bool operator==(const RadioEntry&) const = default;
};
