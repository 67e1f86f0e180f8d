// SPDX-License-Identifier: MIT
#include "KernelTimer.h"
#include "WidgetClock.h"

namespace {

// Supplies real time to the host: now() reads the system clock, and schedule() returns an object
// that owns a kernel timer already started on the wall clock, so the timer lives only as long as
// the caller keeps that object.
class WallClockTimer final : public WidgetTimer {
public:
    WallClockTimer(WidgetTime when, std::function<void()> fire)
    {
        m_timer.startAt(when, std::move(fire));
    }

private:
    KernelTimer m_timer{KernelTimer::Clock::wall};
};

class SystemWidgetClock final : public WidgetClock {
public:
    WidgetTime now() const override { return std::chrono::system_clock::now(); }

    std::unique_ptr<WidgetTimer> schedule(WidgetTime when, std::function<void()> fire) override
    {
        return std::make_unique<WallClockTimer>(when, std::move(fire));
    }
};

} // namespace

std::unique_ptr<WidgetClock> systemWidgetClock()
{
    return std::make_unique<SystemWidgetClock>();
}
