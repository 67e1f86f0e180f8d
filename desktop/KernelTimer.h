// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>

class QSocketNotifier;
class QTimer;

// A one-shot timer that waits in the kernel, a timerfd watched by the event loop, so that nothing
// wakes the process in between. On the boot clock a delay keeps counting while the computer
// sleeps: a call due during a suspend comes at resume instead of a whole delay later. On the wall
// clock a date is met however the clock gets there, set or slept past. Should the kernel refuse
// a timerfd, a Qt timer stands in. Calls come on the GUI thread.
class KernelTimer {
public:
    enum class Clock { boot, wall };

    explicit KernelTimer(Clock clock);
    // May be destroyed from inside its own call.
    ~KernelTimer();

    KernelTimer(const KernelTimer&) = delete;
    KernelTimer& operator=(const KernelTimer&) = delete;

    // Calls `fired` once after the delay (at once for none); a start forgets an earlier one.
    void start(std::chrono::nanoseconds delay, std::function<void()> fired);
    // The wall clock's form: once the date has passed.
    void startAt(std::chrono::system_clock::time_point date, std::function<void()> fired);

private:
    void arm(std::chrono::nanoseconds value, bool absolute, std::chrono::nanoseconds delay);
    void expired();
    void fire();

    int m_descriptor;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_fallback = nullptr;
    std::function<void()> m_fired;
};
