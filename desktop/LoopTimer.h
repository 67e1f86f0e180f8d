// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>

// A one-shot timer for the refresh loop. Passed in so that tests run the loop on a virtual
// clock.
class LoopTimer {
public:
    virtual ~LoopTimer() = default;

    // Calls fired once, on the GUI thread, after the delay; a timer started again forgets its
    // earlier start.
    virtual void start(std::chrono::seconds delay, std::function<void()> fired) = 0;
};
