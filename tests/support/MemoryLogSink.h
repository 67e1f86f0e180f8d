// SPDX-License-Identifier: MIT
#pragma once

#include "Logger.h"

#include <mutex>
#include <string>
#include <vector>

// Keeps every line written to it, in order, for tests to read back.
class MemoryLogSink final : public LogSink {
public:
    void write(const LogLine& line) override
    {
        const std::lock_guard lock(m_mutex);
        m_lines.push_back(line);
    }

    std::vector<LogLine> lines() const
    {
        const std::lock_guard lock(m_mutex);
        return m_lines;
    }

    std::vector<std::string> messages() const
    {
        const std::lock_guard lock(m_mutex);
        std::vector<std::string> messages;
        for (const LogLine& line : m_lines) {
            messages.push_back(line.message);
        }
        return messages;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<LogLine> m_lines;
};
