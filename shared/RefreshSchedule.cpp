// SPDX-License-Identifier: MIT
#include "RefreshSchedule.h"

#include <algorithm>

namespace RefreshSchedule {

namespace {

constexpr std::chrono::seconds basePeriod{90};
constexpr std::chrono::seconds longestPeriod{1440};

} // namespace

std::chrono::seconds loopDelay(std::int64_t failures)
{
    if (failures <= 0) {
        return basePeriod;
    }
    // Past 4 doublings the cap has been reached; stopping there also keeps the shift in range.
    const std::int64_t doublings = std::min<std::int64_t>(failures, maxFailures);
    return std::min(basePeriod * (std::int64_t{1} << doublings), longestPeriod);
}

std::int64_t failuresAfter(std::int64_t failures, RadioStatus status)
{
    if (status == RadioStatus::lastKnown || status == RadioStatus::unavailable) {
        return std::min(failures + 1, maxFailures);
    }
    return 0;
}

bool cooldownPassed(std::optional<RadioTime> lastAttempt, RadioTime now)
{
    if (!lastAttempt) {
        return true;
    }
    const auto elapsed = now - *lastAttempt;
    return elapsed >= cooldown || elapsed < RadioTime::duration::zero();
}

} // namespace RefreshSchedule
