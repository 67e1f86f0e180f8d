// SPDX-License-Identifier: MIT
#include "KernelTimer.h"

#include <algorithm>
#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>

KernelTimer::KernelTimer(Clock clock)
    : m_descriptor(timerfd_create(clock == Clock::boot ? CLOCK_BOOTTIME : CLOCK_REALTIME,
                                  TFD_NONBLOCK | TFD_CLOEXEC))
{
    if (m_descriptor >= 0) {
        m_notifier = new QSocketNotifier(m_descriptor, QSocketNotifier::Read);
        QObject::connect(m_notifier, &QSocketNotifier::activated, [this] { expired(); });
    }
}

// Qt may still be delivering the notifier's or the timer's signal, when the timer is dropped from
// its own call: their objects go at the next turn of the event loop.
KernelTimer::~KernelTimer()
{
    if (m_notifier != nullptr) {
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
    }
    if (m_fallback != nullptr) {
        m_fallback->stop();
        m_fallback->deleteLater();
    }
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
    }
}

void KernelTimer::start(std::chrono::nanoseconds delay, std::function<void()> fired)
{
    m_fired = std::move(fired);
    arm(delay, false, delay);
}

void KernelTimer::startAt(std::chrono::system_clock::time_point date, std::function<void()> fired)
{
    m_fired = std::move(fired);
    arm(std::chrono::duration_cast<std::chrono::nanoseconds>(date.time_since_epoch()), true,
        std::chrono::duration_cast<std::chrono::nanoseconds>(date -
                                                             std::chrono::system_clock::now()));
}

void KernelTimer::arm(std::chrono::nanoseconds value, bool absolute, std::chrono::nanoseconds delay)
{
    if (m_descriptor >= 0) {
        // An all-zero value would disarm the timer instead of firing it.
        const std::int64_t nanoseconds = std::max<std::int64_t>(value.count(), 1);
        itimerspec setting{};
        setting.it_value.tv_sec = static_cast<time_t>(nanoseconds / 1'000'000'000);
        setting.it_value.tv_nsec = static_cast<long>(nanoseconds % 1'000'000'000);
        if (timerfd_settime(m_descriptor, absolute ? TFD_TIMER_ABSTIME : 0, &setting, nullptr) ==
            0) {
            m_notifier->setEnabled(true);
            return;
        }
    }
    if (m_fallback == nullptr) {
        m_fallback = new QTimer;
        m_fallback->setSingleShot(true);
        m_fallback->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_fallback, &QTimer::timeout, [this] { fire(); });
    }
    m_fallback->start(std::max(std::chrono::ceil<std::chrono::milliseconds>(delay),
                               std::chrono::milliseconds(0)));
}

void KernelTimer::expired()
{
    std::uint64_t expirations = 0;
    // Nothing to read: the timer was set again since it fired, and the new start stands.
    if (::read(m_descriptor, &expirations, sizeof expirations) != sizeof expirations) {
        return;
    }
    m_notifier->setEnabled(false);
    fire();
}

// The call may start the timer again or destroy it: the function is moved out first.
void KernelTimer::fire()
{
    std::function<void()> fired = std::move(m_fired);
    m_fired = nullptr;
    if (fired) {
        fired();
    }
}
