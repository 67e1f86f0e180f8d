#include "Logger.h"

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <syslog.h>

#include <systemd/sd-journal.h>

namespace {

// The journal's socket; without it sd_journal_send fails and the line would be lost.
constexpr const char* journalSocket = "/run/systemd/journal/socket";

class StreamSink final : public LogSink {
public:
    explicit StreamSink(std::FILE* stream)
        : m_stream(stream)
    {
    }

    void write(const LogLine& line) override
    {
        const std::string text = line.category + ": " + line.message + "\n";
        const std::lock_guard lock(m_mutex);
        std::fwrite(text.data(), 1, text.size(), m_stream);
        std::fflush(m_stream);
    }

private:
    std::mutex m_mutex;
    std::FILE* m_stream;
};

// "%s" keeps a message holding "%" from being read as a format.
int sendToJournal(const LogLine& line)
{
    return sd_journal_send("MESSAGE=%s", line.message.c_str(), "PRIORITY=%d", LOG_NOTICE,
                           "SYSLOG_IDENTIFIER=%s", program_invocation_short_name,
                           "POMI_SUBSYSTEM=%s", line.subsystem.c_str(), "POMI_CATEGORY=%s",
                           line.category.c_str(), nullptr);
}

class JournalSink final : public LogSink {
public:
    JournalSink(JournalSend send, std::shared_ptr<LogSink> fallback)
        : m_send(send)
        , m_fallback(std::move(fallback))
    {
    }

    void write(const LogLine& line) override
    {
        if (m_send(line) < 0) {
            m_fallback->write(line);
        }
    }

private:
    JournalSend m_send;
    std::shared_ptr<LogSink> m_fallback;
};

bool journalReachable()
{
    std::error_code error;
    return std::filesystem::is_socket(journalSocket, error);
}

} // namespace

std::shared_ptr<LogSink> streamLogSink(std::FILE* stream)
{
    return std::make_shared<StreamSink>(stream);
}

std::shared_ptr<LogSink> systemLogSink(const Environment& environment)
{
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

void Logger::log(std::string_view message) const
{
    m_sink->write({m_subsystem, m_category, std::string(message)});
}
