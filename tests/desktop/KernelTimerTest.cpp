// SPDX-License-Identifier: MIT
#include "KernelTimer.h"

#include "BootClockTimer.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QTest>

using namespace std::chrono_literals;

// Exercises two timers against the real clocks: QTest::qWaitFor processes Qt events until a
// callback has changed a local, or gives up after ten seconds. This case starts one timer twice
// for the same delay, so an earlier start that survived would be due no later than its replacement
// and would show as first being 1.
TEST(BootClockTimer, FiresOnceAfterTheDelayAndARestartReplacesTheEarlierStart)
{
    BootClockTimer timer;
    int first = 0;
    int second = 0;
    const auto started = std::chrono::steady_clock::now();
    timer.start(1s, [&] { ++first; });
    timer.start(1s, [&] { ++second; });

    ASSERT_TRUE(QTest::qWaitFor([&] { return second > 0; }, 10000));
    // The clock was read before both starts, so a full second is the least that can have passed.
    // There is no upper bound, as a busy machine may wake late.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 1s);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST(BootClockTimer, AStartFromItsOwnCallbackStands)
{
    BootClockTimer timer;
    int rounds = 0;
    // A named std::function, captured by reference, lets the callback hand itself to the timer
    // again. Round 1 restarts it and round 2 stops.
    std::function<void()> again = [&] {
        if (++rounds < 2) {
            timer.start(0s, again);
        }
    };
    timer.start(0s, again);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rounds == 2; }, 10000));
}

TEST(KernelTimer, OnTheWallClockADateIsMetPastOrFuture)
{
    const auto now = std::chrono::system_clock::now();
    std::vector<std::string> fired;
    auto later = std::make_unique<KernelTimer>(KernelTimer::Clock::wall);
    KernelTimer past(KernelTimer::Clock::wall);
    // Dropped from inside its own call, as a widget's timer is when it reloads.
    later->startAt(now + 200ms, [&] {
        fired.push_back("later");
        later.reset();
    });
    // Started second but due first, so the order below comes from the dates and not from the order
    // of the starts.
    past.startAt(now - 1h, [&] { fired.push_back("past"); });

    ASSERT_TRUE(QTest::qWaitFor([&] { return fired.size() == 2; }, 10000));
    EXPECT_EQ(fired, (std::vector<std::string>{"past", "later"}));
    EXPECT_GE(std::chrono::system_clock::now(), now + 200ms);
    EXPECT_EQ(later, nullptr);
}
