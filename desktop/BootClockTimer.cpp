#include "BootClockTimer.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/timerfd.h>
#include <unistd.h>

#include <QSocketNotifier>

BootClockTimer::BootClockTimer(QObject* parent)
    : QObject(parent)
    , m_descriptor(timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC))
{
    if (m_descriptor < 0) {
        throw std::runtime_error(std::string("timerfd_create: ") + std::strerror(errno));
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_descriptor, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &BootClockTimer::expired);
}

BootClockTimer::~BootClockTimer()
{
    m_notifier.reset();
    ::close(m_descriptor);
}

void BootClockTimer::start(std::chrono::seconds delay, std::function<void()> fired)
{
    m_fired = std::move(fired);
    itimerspec setting{};
    // A zero value would disarm the timer; the loop never asks for less than a second anyway.
    setting.it_value.tv_sec = std::max<std::chrono::seconds::rep>(delay.count(), 0);
    setting.it_value.tv_nsec = delay.count() > 0 ? 0 : 1;
    timerfd_settime(m_descriptor, 0, &setting, nullptr);
}

void BootClockTimer::expired()
{
    std::uint64_t expirations = 0;
    // EAGAIN: the timer was set again since it fired; the new start stands.
    if (::read(m_descriptor, &expirations, sizeof expirations) != sizeof expirations) {
        return;
    }
    if (m_fired) {
        std::function<void()> fired = std::move(m_fired);
        m_fired = nullptr;
        fired();
    }
}
