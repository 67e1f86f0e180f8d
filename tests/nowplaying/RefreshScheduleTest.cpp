// SPDX-License-Identifier: MIT
#include "RefreshSchedule.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

// The delay is 90 s doubled once per failure and capped at four doublings: 90 × 16 = 1440 s, or 24
// minutes.
TEST(RefreshSchedule, LoopDelayDoublesPerFailureUpToTwentyFourMinutes)
{
    // The last two rows guard the edges: 63 failures must hit the cap without overflowing the
    // doubling, and a negative count acts like zero.
    const std::pair<std::int64_t, std::chrono::seconds> rows[] = {
        {0, 90s}, {1, 180s}, {2, 360s}, {3, 720s}, {4, 1440s}, {5, 1440s}, {63, 1440s}, {-1, 90s},
    };
    for (const auto& [failures, delay] : rows) {
        SCOPED_TRACE(failures);
        EXPECT_EQ(RefreshSchedule::loopDelay(failures), delay);
    }
}

// Both unavailable and lastKnown count as failed, adding one up to 4, the count at which the loop
// delay reaches its maximum; live, demo and loading reset the count to 0.
TEST(RefreshSchedule, FailedReadingsCountUpToFourAndAnyOtherStartsOver)
{
    struct Row {
        std::int64_t before;
        RadioStatus status;
        std::int64_t after;
    };

    const Row rows[] = {
        {0, RadioStatus::unavailable, 1}, {3, RadioStatus::lastKnown, 4},
        {4, RadioStatus::unavailable, 4}, {4, RadioStatus::live, 0},
        {2, RadioStatus::demo, 0},        {2, RadioStatus::loading, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(statusName(row.status)) + " after " + std::to_string(row.before));
        EXPECT_EQ(RefreshSchedule::failuresAfter(row.before, row.status), row.after);
    }
}

TEST(RefreshSchedule, CooldownIsFifteenSecondsOnTheWallClock)
{
    const RadioTime start{std::chrono::seconds(800'000'000)};

    struct Row {
        const char* name;
        std::optional<RadioTime> lastAttempt;
        bool passed;
    };

    // Here start plays the current time. An attempt 14.999 s ago still blocks and one exactly 15 s
    // ago does not. An attempt that seems to lie in the future passes, since otherwise setting the
    // clock back an hour would block refreshing for more than an hour.
    const Row rows[] = {
        {"never attempted", std::nullopt, true},           {"10 s ago", start - 10s, false},
        {"just under 15 s ago", start - 15s + 1ms, false}, {"exactly 15 s ago", start - 15s, true},
        {"clock set back an hour", start + 1h, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RefreshSchedule::cooldownPassed(row.lastAttempt, start), row.passed);
    }
}
