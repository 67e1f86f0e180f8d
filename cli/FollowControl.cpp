// SPDX-License-Identifier: MIT
#include "FollowControl.h"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <thread>
#include <unistd.h>

namespace {

class ProcessFollowControl final : public FollowControl {
public:
    ProcessFollowControl()
    {
        sigset_t signals;
        sigemptyset(&signals);
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
            sigaddset(&signals, signal);
        }
        // Threads started from here on (curl's resolver, the watcher) inherit the mask, so the
        // signals arrive at the descriptor only.
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);
        std::signal(SIGPIPE, SIG_IGN);
        m_signals = signalfd(-1, &signals, SFD_CLOEXEC);
        m_wake = eventfd(0, EFD_CLOEXEC);
        m_watcher = std::jthread([this] { watch(); });
    }

    ~ProcessFollowControl() override
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(m_wake, &one, sizeof one);
        m_watcher.join();
        close(m_signals);
        close(m_wake);
    }

    ProcessFollowControl(const ProcessFollowControl&) = delete;
    ProcessFollowControl& operator=(const ProcessFollowControl&) = delete;

    std::stop_token stopToken() const override { return m_stop.get_token(); }

    bool sleep(std::chrono::seconds delay) override
    {
        std::unique_lock lock(m_mutex);
        // Waits the whole delay unless a stop is requested, which wakes it at once.
        m_wakeUp.wait_for(lock, m_stop.get_token(), delay, [] { return false; });
        return !m_stop.stop_requested();
    }

private:
    void watch()
    {
        // With no events asked, poll still reports an output whose reader has gone (POLLERR or
        // POLLHUP on a pipe or socket).
        pollfd watched[] = {{m_signals, POLLIN, 0}, {STDOUT_FILENO, 0, 0}, {m_wake, POLLIN, 0}};
        while (poll(watched, std::size(watched), -1) < 0 && errno == EINTR) {
        }
        if (watched[2].revents == 0) {
            m_stop.request_stop();
        }
    }

    int m_signals = -1;
    int m_wake = -1;
    std::stop_source m_stop;
    std::mutex m_mutex;
    std::condition_variable_any m_wakeUp;
    std::jthread m_watcher;
};

} // namespace

std::unique_ptr<FollowControl> processFollowControl()
{
    return std::make_unique<ProcessFollowControl>();
}
