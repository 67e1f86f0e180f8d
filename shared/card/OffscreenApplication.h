// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <memory>

class QApplication;

// The application a command draws with: no window, so no display is needed. Unless the user
// names a Qt platform, it draws off screen, so the command works in a terminal, over ssh and in
// CI alike, and a display that is set but gone cannot abort it.
//
// Qt looks for the session's runtime folder as it starts and warns where there is none (a cron
// job, an ssh login): such a run gets a private folder of its own while it draws, removed
// afterwards. Nothing is made when an application already exists.
class OffscreenApplication {
public:
    explicit OffscreenApplication(bool platformNamed);
    ~OffscreenApplication();
    OffscreenApplication(const OffscreenApplication&) = delete;
    OffscreenApplication& operator=(const OffscreenApplication&) = delete;

private:
    std::filesystem::path m_runtime;
    std::unique_ptr<QApplication> m_application;
};
