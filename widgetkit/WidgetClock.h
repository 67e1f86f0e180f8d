// SPDX-License-Identifier: MIT
#pragma once

#include "WidgetTimeline.h"

#include <functional>
#include <memory>

// A scheduled call; dropping it cancels the call.
class WidgetTimer {
public:
    virtual ~WidgetTimer() = default;
};

// The host's wall clock and its timers. Reload and entry dates are wall-clock dates, so a timer
// fires once the clock has passed its date, however the clock got there (suspend, a set clock).
class WidgetClock {
public:
    virtual ~WidgetClock() = default;

    virtual WidgetTime now() const = 0;
    // Calls fire once on the calling thread's event loop after `when` has passed (soon, when it
    // already has).
    virtual std::unique_ptr<WidgetTimer> schedule(WidgetTime when, std::function<void()> fire) = 0;
};

// The system clock, with timers that wait in the kernel until the date (no polling in between).
std::unique_ptr<WidgetClock> systemWidgetClock();
