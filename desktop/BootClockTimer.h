#pragma once

#include "LoopTimer.h"

#include <memory>

#include <QObject>

class QSocketNotifier;

// The loop's timer on CLOCK_BOOTTIME, which keeps counting while the computer sleeps: a loop
// due during a suspend fires at resume instead of a whole period later. One timerfd, watched by
// the event loop, so nothing wakes the process in between.
class BootClockTimer final
    : public QObject
    , public LoopTimer {
    Q_OBJECT

public:
    explicit BootClockTimer(QObject* parent = nullptr);
    ~BootClockTimer() override;

    void start(std::chrono::seconds delay, std::function<void()> fired) override;

private:
    void expired();

    int m_descriptor = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void()> m_fired;
};
