// SPDX-License-Identifier: MIT
#include "Logger.h"

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <sys/uio.h>
#include <syslog.h>

// Without this, sd_journal_sendv is a macro that adds this file, line and function as the code
// location of every entry; the fields carry the caller's own.
#define SD_JOURNAL_SUPPRESS_LOCATION
#include <systemd/sd-journal.h>

namespace {

// The journal's socket; without it sd_journal_send fails and the line would be lost.
constexpr const char* journalSocket = "/run/systemd/journal/socket";

// The stream is borrowed: the sink never closes it, so it must stay open as long as the sink is in
// use.
class StreamSink final : public LogSink {
public:
    explicit StreamSink(std::FILE* stream)
        : m_stream(stream)
    {
    }

    void write(const LogLine& line) override
    {
        const std::string text = line.category + ": " + line.message + "\n";
        // The text is built before the lock, so threads wait only for the output. Write and flush
        // share one lock, which keeps the lines of several threads whole.
        const std::lock_guard lock(m_mutex);
        std::fwrite(text.data(), 1, text.size(), m_stream);
        std::fflush(m_stream);
    }

private:
    std::mutex m_mutex;
    std::FILE* m_stream;
};

// The entries point into the fields' own text without copying it, so the fields must live until
// the call returns. The cast is there because iovec has no const form; the journal call only
// reads.
int sendToJournal(std::span<const std::string> fields)
{
    std::vector<iovec> entry;
    entry.reserve(fields.size());
    for (const std::string& field : fields) {
        entry.push_back({const_cast<char*>(field.data()), field.size()});
    }
    return sd_journal_sendv(entry.data(), static_cast<int>(entry.size()));
}

// The members do not change after construction, so write() needs no lock of its own and relies on
// m_send and the fallback to bear calls from several threads.
class JournalSink final : public LogSink {
public:
    JournalSink(JournalSend send, std::shared_ptr<LogSink> fallback)
        : m_send(send)
        , m_fallback(std::move(fallback))
    {
    }

    void write(const LogLine& line) override
    {
        // The fields are built anew for each line and live until m_send returns. The fallback gets
        // the original line, not the fields, and so can format it its own way.
        if (m_send(journalFields(line, program_invocation_short_name)) < 0) {
            m_fallback->write(line);
        }
    }

private:
    JournalSend m_send;
    std::shared_ptr<LogSink> m_fallback;
};

// The overload with an error code answers false for a missing or unreadable path instead of
// throwing.
bool journalReachable()
{
    std::error_code error;
    return std::filesystem::is_socket(journalSocket, error);
}

} // namespace

std::vector<std::string> journalFields(const LogLine& line, std::string_view identifier)
{
    std::vector<std::string> fields{
        "MESSAGE=" + line.message,
        "PRIORITY=" + std::to_string(LOG_NOTICE),
        "SYSLOG_IDENTIFIER=" + std::string(identifier),
        "POMI_SUBSYSTEM=" + line.subsystem,
        "POMI_CATEGORY=" + line.category,
    };
    // A line without a location ends up with five fields, one with a location with eight.
    if (*line.location.file_name() != '\0') {
        fields.push_back("CODE_FILE=" + std::string(line.location.file_name()));
        fields.push_back("CODE_LINE=" + std::to_string(line.location.line()));
        fields.push_back("CODE_FUNC=" + std::string(line.location.function_name()));
    }
    return fields;
}

std::shared_ptr<LogSink> streamLogSink(std::FILE* stream)
{
    return std::make_shared<StreamSink>(stream);
}

std::shared_ptr<LogSink> systemLogSink(const Environment& environment)
{
    // An unset variable compares unequal to the text, so the journal is then looked for. This
    // choice is made once, when the sink is built; a journal that fails later is handled line by
    // line in JournalSink.
    if (environment("POMIRADIO_LOG") == "stderr" || !journalReachable()) {
        return streamLogSink(stderr);
    }
    return journalLogSink(sendToJournal, streamLogSink(stderr));
}

std::shared_ptr<LogSink> journalLogSink(JournalSend send, std::shared_ptr<LogSink> fallback)
{
    return std::make_shared<JournalSink>(send, std::move(fallback));
}

Logger::Logger(std::string subsystem, std::string category, std::shared_ptr<LogSink> sink)
    : m_subsystem(std::move(subsystem))
    , m_category(std::move(category))
    , m_sink(std::move(sink))
{
}

// The default location is worked out where log() is called, so a helper that wraps log() has to
// pass its caller's location on, or each line names the helper. The sink is used without a null
// test.
void Logger::log(std::string_view message, std::source_location location) const
{
    m_sink->write({m_subsystem, m_category, std::string(message), location});
}
