// SPDX-License-Identifier: MIT
#pragma once

#include "FollowControl.h"

#include <chrono>
#include <functional>
#include <stop_token>
#include <vector>

// Runs a following command's loop without waiting: each sleep is recorded, then the test's step
// runs; the loop ends after the given number of sleeps.
class SteppedFollow final : public FollowControl {
public:
    SteppedFollow(int sleeps, std::function<void(int)> step)
        : m_sleepsLeft(sleeps)
        , m_step(std::move(step))
    {
    }

    std::stop_token stopToken() const override { return m_stop.get_token(); }

    bool sleep(std::chrono::seconds delay) override
    {
        delays.push_back(delay);
        m_step(static_cast<int>(delays.size()));
        return --m_sleepsLeft > 0;
    }

    std::vector<std::chrono::seconds> delays;

private:
    std::stop_source m_stop;
    int m_sleepsLeft;
    std::function<void(int)> m_step;
};
