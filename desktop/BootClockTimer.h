// SPDX-License-Identifier: MIT
#pragma once

#include "KernelTimer.h"
#include "LoopTimer.h"

// The refresh loop's timer on the boot clock, which keeps counting while the computer sleeps: a
// loop due during a suspend fires at resume instead of a whole period later.
class BootClockTimer final : public LoopTimer {
public:
    void start(std::chrono::seconds delay, std::function<void()> fired) override
    {
        m_timer.start(delay, std::move(fired));
    }

private:
    KernelTimer m_timer{KernelTimer::Clock::boot};
};
