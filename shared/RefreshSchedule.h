// SPDX-License-Identifier: MIT
#pragma once

#include "RadioReading.h"
#include "RadioStatus.h"

#include <chrono>
#include <cstdint>
#include <optional>

// When a program that follows a station fetches again: at most one accepted start per cooldown,
// a loop every 90 seconds, and a back-off that doubles with each consecutive failed reading up
// to 24 minutes.
namespace RefreshSchedule {

inline constexpr std::chrono::seconds cooldown{15};
inline constexpr std::int64_t maxFailures = 4;

// The loop's wait before its next fetch: 90 s doubled per failure, at most 1440 s.
std::chrono::seconds loopDelay(std::int64_t failures);

// The failure count once a reading of this status has been applied: lastKnown and unavailable
// count up to maxFailures, every other status starts over.
std::int64_t failuresAfter(std::int64_t failures, RadioStatus status);

// Whether a fetch may start now: no earlier attempt, or one at least the cooldown ago on the
// wall clock. An attempt that lies ahead of now means the clock was set back (a time server's
// step, a manual change); it passes, or every refresh would wait until the clock caught up.
bool cooldownPassed(std::optional<RadioTime> lastAttempt, RadioTime now);

} // namespace RefreshSchedule
