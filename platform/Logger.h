#pragma once

#include "Environment.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

// One line of the system log, with the subsystem and category it was written under.
struct LogLine {
    std::string subsystem;
    std::string category;
    std::string message;

    bool operator==(const LogLine&) const = default;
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

// Hands one line to the systemd journal; zero, or a negative errno when the journal refuses it.
using JournalSend = int (*)(const LogLine& line);

// The journal through send, and fallback for every line the journal refuses, so that a journal
// that goes away loses no lines.
std::shared_ptr<LogSink> journalLogSink(JournalSend send, std::shared_ptr<LogSink> fallback);

// "CATEGORY: MESSAGE" lines on the stream (standard error for the programs), each flushed at once.
std::shared_ptr<LogSink> streamLogSink(std::FILE* stream);

// A program's logger for one category. Copies share the sink.
class Logger {
public:
    Logger(std::string subsystem, std::string category, std::shared_ptr<LogSink> sink);

    // The message is written as it stands: callers put their arguments in themselves.
    void log(std::string_view message) const;

    const std::string& subsystem() const { return m_subsystem; }

    const std::string& category() const { return m_category; }

private:
    std::string m_subsystem;
    std::string m_category;
    std::shared_ptr<LogSink> m_sink;
};
