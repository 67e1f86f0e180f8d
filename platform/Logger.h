// SPDX-License-Identifier: MIT
#pragma once

#include "Environment.h"

#include <cstdio>
#include <memory>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One line of the system log, with the subsystem and category it was written under and the code
// that wrote it (none when the line was made by hand: an empty file name).
struct LogLine {
    std::string subsystem;
    std::string category;
    std::string message;
    std::source_location location = {};

    // The same words under the same subsystem and category, wherever in the code they came from.
    bool operator==(const LogLine& other) const
    {
        return subsystem == other.subsystem && category == other.category &&
               message == other.message;
    }
};

// Where log lines go. Implementations are safe to call from several threads at once.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(const LogLine& line) = 0;
};

// The systemd journal at the default (notice) level, with the program name as
// SYSLOG_IDENTIFIER and the subsystem and category in POMI_SUBSYSTEM and POMI_CATEGORY. Lines go
// to standard error as "CATEGORY: MESSAGE" instead when POMIRADIO_LOG is "stderr" or no journal
// is reachable.
std::shared_ptr<LogSink> systemLogSink(const Environment& environment = processEnvironment());

// A line as the journal entry's fields, "NAME=value" each: MESSAGE, PRIORITY (notice),
// SYSLOG_IDENTIFIER, POMI_SUBSYSTEM and POMI_CATEGORY, then CODE_FILE, CODE_LINE and CODE_FUNC of
// the code that wrote it when that is known.
std::vector<std::string> journalFields(const LogLine& line, std::string_view identifier);

// Hands one entry's fields to the systemd journal as they stand; zero, or a negative errno when
// the journal refuses them.
using JournalSend = int (*)(std::span<const std::string> fields);

// The journal through send, and fallback for every line the journal refuses, so that a journal
// that goes away loses no lines.
std::shared_ptr<LogSink> journalLogSink(JournalSend send, std::shared_ptr<LogSink> fallback);

// "CATEGORY: MESSAGE" lines on the stream (standard error for the programs), each flushed at once.
std::shared_ptr<LogSink> streamLogSink(std::FILE* stream);

// A program's logger for one category. Copies share the sink.
class Logger {
public:
    Logger(std::string subsystem, std::string category, std::shared_ptr<LogSink> sink);

    // The message is written as it stands: callers put their arguments in themselves. The line
    // names the caller's place in the code.
    void log(std::string_view message,
             std::source_location location = std::source_location::current()) const;

    const std::string& subsystem() const { return m_subsystem; }

    const std::string& category() const { return m_category; }

private:
    std::string m_subsystem;
    std::string m_category;
    std::shared_ptr<LogSink> m_sink;
};
