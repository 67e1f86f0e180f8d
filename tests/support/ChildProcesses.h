// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

// Runs `child` in `count` forked processes that all start at the same moment, as several
// programs opening one shared file do, and expects each to exit with 0. The child gets its
// index and returns its exit code; it must not touch gtest, whose state it shares by copy.
inline void runTogetherInChildren(int count, const std::function<int(int index)>& child)
{
    int startPipe[2];
    ASSERT_EQ(pipe(startPipe), 0);
    std::vector<pid_t> children;
    for (int index = 0; index < count; ++index) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(startPipe[1]);
            char go = 0;
            // Returns once the parent closes its end, for every child at once.
            _exit(read(startPipe[0], &go, 1) < 0 ? 100 : child(index));
        }
        children.push_back(pid);
    }
    close(startPipe[0]);
    close(startPipe[1]);
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "child " << pid << " ended with status " << status;
    }
}
