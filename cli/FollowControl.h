// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <memory>
#include <stop_token>

// What keeps a following command (pomi bar --follow) running: it stops once asked to, and
// sleeps between fetches. Passed in so that tests run the loop without waiting.
class FollowControl {
public:
    virtual ~FollowControl() = default;

    // Requested once the command should end; an in-flight fetch ends with it.
    virtual std::stop_token stopToken() const = 0;
    // Waits for the delay; false when the command should end instead.
    virtual bool sleep(std::chrono::seconds delay) = 0;
};

// For the running process: ends on SIGTERM, SIGINT or SIGHUP, or once standard output is closed
// (the status bar that reads it went away). From here on those signals no longer kill the
// process, and a write to a closed output fails instead of raising SIGPIPE.
std::unique_ptr<FollowControl> processFollowControl();
