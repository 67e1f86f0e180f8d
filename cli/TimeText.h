// SPDX-License-Identifier: MIT
#pragma once

#include "RadioReading.h"

#include <optional>
#include <string>
#include <string_view>

// "2026-12-22 14:40" in this computer's time zone.
std::string localMinute(RadioTime time);

// A point in time as a person writes it on the command line: a local date ("2026-12-01", its
// midnight), a local date and time ("2026-12-01T18:30" or "2026-12-01 18:30"), or an age before
// now ("90m", "12h", "7d"). Nothing for any other text.
std::optional<RadioTime> parseSince(std::string_view text, RadioTime now);
