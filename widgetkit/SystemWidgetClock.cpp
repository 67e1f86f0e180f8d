#include "WidgetClock.h"

#include <algorithm>
#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>

namespace {

// An absolute timer on CLOCK_REALTIME: the kernel wakes us at the date itself, also when the
// clock is set or the machine was asleep past it.
class RealtimeTimer final : public WidgetTimer {
public:
    RealtimeTimer(WidgetTime when, std::function<void()> fire)
        : m_fire(std::move(fire))
    {
        m_descriptor = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (m_descriptor < 0) {
            fallBackToQtTimer(when);
            return;
        }
        const auto sinceEpoch =
            std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch());
        // An all-zero time would disarm the timer instead of firing it.
        const std::int64_t nanoseconds = std::max<std::int64_t>(sinceEpoch.count(), 1);
        itimerspec setting{};
        setting.it_value.tv_sec = static_cast<time_t>(nanoseconds / 1'000'000'000);
        setting.it_value.tv_nsec = static_cast<long>(nanoseconds % 1'000'000'000);
        if (timerfd_settime(m_descriptor, TFD_TIMER_ABSTIME, &setting, nullptr) != 0) {
            close(m_descriptor);
            m_descriptor = -1;
            fallBackToQtTimer(when);
            return;
        }
        m_notifier = std::make_unique<QSocketNotifier>(m_descriptor, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
            std::uint64_t expirations = 0;
            [[maybe_unused]] const ssize_t read =
                ::read(m_descriptor, &expirations, sizeof(expirations));
            m_notifier->setEnabled(false);
            fireOnce();
        });
    }

    // The timer is often dropped from inside its own call, while Qt is still delivering the
    // notifier's or the timer's signal: their objects go at the next turn of the event loop.
    ~RealtimeTimer() override
    {
        if (m_notifier) {
            m_notifier->setEnabled(false);
            m_notifier.release()->deleteLater();
        }
        if (m_fallback) {
            m_fallback->stop();
            m_fallback.release()->deleteLater();
        }
        if (m_descriptor >= 0) {
            close(m_descriptor);
        }
    }

    RealtimeTimer(const RealtimeTimer&) = delete;
    RealtimeTimer& operator=(const RealtimeTimer&) = delete;

private:
    void fallBackToQtTimer(WidgetTime when)
    {
        const auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(
            when - std::chrono::system_clock::now());
        m_fallback = std::make_unique<QTimer>();
        m_fallback->setSingleShot(true);
        m_fallback->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_fallback.get(), &QTimer::timeout, [this] { fireOnce(); });
        m_fallback->start(std::max(delay, std::chrono::milliseconds(0)));
    }

    void fireOnce()
    {
        // The call may drop this timer; move the function out first.
        auto fire = std::move(m_fire);
        m_fire = nullptr;
        if (fire) {
            fire();
        }
    }

    std::function<void()> m_fire;
    int m_descriptor = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<QTimer> m_fallback;
};

class SystemWidgetClock final : public WidgetClock {
public:
    WidgetTime now() const override { return std::chrono::system_clock::now(); }

    std::unique_ptr<WidgetTimer> schedule(WidgetTime when, std::function<void()> fire) override
    {
        return std::make_unique<RealtimeTimer>(when, std::move(fire));
    }
};

} // namespace

std::unique_ptr<WidgetClock> systemWidgetClock()
{
    return std::make_unique<SystemWidgetClock>();
}
