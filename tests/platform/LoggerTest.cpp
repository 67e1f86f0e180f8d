// SPDX-License-Identifier: MIT
#include "Logger.h"

#include "MemoryLogSink.h"
#include "TestEnvironment.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <source_location>
#include <span>
#include <string>
#include <unistd.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// Checks the logger together with its sinks: in memory, to a stream, to standard error and to the
// journal. A logger adds its subsystem and category to the message and hands the line to the sink,
// and the tests look at what comes out at the far end. Streams are captured in temporary files
// that are read back here. The journal is replaced by a function that records its fields or
// refuses them with a negative errno value.
std::string contents(std::FILE* file)
{
    // Writing left the position at the end, so reading has to start over. Rewinding also flushes
    // what the stream still buffers, which is why callers need no flush of their own for this
    // file.
    std::rewind(file);
    std::string text;
    char buffer[256];
    while (std::size_t read = std::fread(buffer, 1, sizeof buffer, file)) {
        text.append(buffer, read);
    }
    return text;
}

// Runs the writes with standard error sent to a temporary file and returns what arrived there.
template <typename Writes>
std::string standardErrorOf(Writes writes)
{
    // Text buffered earlier belongs to the real standard error and must leave before the
    // descriptor is swapped.
    std::fflush(stderr);
    std::unique_ptr<std::FILE, decltype(&std::fclose)> capture(std::tmpfile(), &std::fclose);
    const int saved = dup(STDERR_FILENO);
    dup2(fileno(capture.get()), STDERR_FILENO);
    writes();
    // Flush while the descriptor still points at the capture file; after the next line the text
    // would go to the real standard error.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    return contents(capture.get());
}

} // namespace

TEST(Logger, PassesSubsystemCategoryAndMessageToItsSink)
{
    auto sink = std::make_shared<MemoryLogSink>();
    const Logger logger("jp.pomi.example", "RadioTimeline", sink);
    logger.log("Timeline requested: jWave");
    logger.log("Timeline returned: jWave, status=取得できません");

    const std::vector<LogLine> expected{
        {"jp.pomi.example", "RadioTimeline", "Timeline requested: jWave"},
        {"jp.pomi.example", "RadioTimeline", "Timeline returned: jWave, status=取得できません"},
    };
    EXPECT_EQ(sink->lines(), expected);
}

TEST(Logger, StreamSinkWritesCategoryAndMessageLines)
{
    // The sink gets a bare pointer, so the file is declared before the logger and is therefore
    // closed after it is gone.
    std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::tmpfile(), &std::fclose);
    const Logger logger("jp.pomi.example", "WindowLifecycle", streamLogSink(file.get()));
    logger.log("Created the single main window");
    // A "%" in a message is text, not a format directive.
    logger.log("100% %s %n");

    EXPECT_EQ(contents(file.get()),
              "WindowLifecycle: Created the single main window\nWindowLifecycle: 100% %s %n\n");
}

TEST(Logger, SystemSinkWritesToStandardErrorWhenAskedTo)
{
    const std::string written = standardErrorOf([] {
        const Logger logger("jp.pomi.example", "RadioTimeline",
                            systemLogSink(environmentOf({{"POMIRADIO_LOG", "stderr"}})));
        logger.log("Timeline requested: jWave");
    });
    EXPECT_EQ(written, "RadioTimeline: Timeline requested: jWave\n");
}

TEST(Logger, LinesTheJournalRefusesGoToTheFallback)
{
    // A journal that takes every line but those about a lost connection, as a journal whose
    // socket is left behind by a stopped service refuses them all.
    static std::vector<std::string> journal;
    // The list is static so that this lambda can reach it without a capture. The first field is
    // the message, and a refusal is told by a negative errno value, here for texts containing
    // "lost".
    const JournalSend send = [](std::span<const std::string> fields) {
        if (fields.front().find("lost") != std::string::npos) {
            return -ECONNREFUSED;
        }
        journal.push_back(fields.front());
        return 0;
    };
    auto fallback = std::make_shared<MemoryLogSink>();
    const Logger logger("jp.pomi.example", "RadioTimeline", journalLogSink(send, fallback));
    logger.log("Timeline requested: jWave");
    logger.log("Timeline lost: jWave");

    EXPECT_EQ(journal, std::vector<std::string>{"MESSAGE=Timeline requested: jWave"});
    const std::vector<LogLine> refused{
        {"jp.pomi.example", "RadioTimeline", "Timeline lost: jWave"}};
    // The refused line arrives with subsystem, category and message intact, and the accepted one
    // is not repeated here.
    EXPECT_EQ(fallback->lines(), refused);
}

TEST(Logger, JournalEntriesNameTheCodeThatLoggedOrNone)
{
    static std::vector<std::vector<std::string>> sent;
    const JournalSend send = [](std::span<const std::string> fields) {
        // The strings are copied because a span owns nothing and the test reads them after the
        // call.
        sent.emplace_back(fields.begin(), fields.end());
        return 0;
    };
    auto sink = journalLogSink(send, std::make_shared<MemoryLogSink>());
    const Logger logger("jp.pomi.example", "WindowLifecycle", sink);
    // The log call must stay on the line directly below this one: the expected CODE_LINE is
    // computed as here.line() + 1, so even a comment between the two would break the test.
    const std::source_location here = std::source_location::current();
    logger.log("Created the single main window: 100% %s");
    sink->write({"jp.pomi.example", "WindowLifecycle", "Made by hand"});

    ASSERT_EQ(sent.size(), 2u);
    ASSERT_THAT(here.file_name(), testing::EndsWith("LoggerTest.cpp"));
    const std::vector<std::string> common{
        "PRIORITY=5",
        "SYSLOG_IDENTIFIER=" + std::string(program_invocation_short_name),
        "POMI_SUBSYSTEM=jp.pomi.example",
        "POMI_CATEGORY=WindowLifecycle",
    };
    // Field order matters in this comparison: the message, the common fields, then the code
    // location. The line written straight to the sink carries no location, so its entry ends after
    // the common fields.
    std::vector<std::string> logged{"MESSAGE=Created the single main window: 100% %s"};
    logged.insert(logged.end(), common.begin(), common.end());
    logged.insert(logged.end(), {"CODE_FILE=" + std::string(here.file_name()),
                                 "CODE_LINE=" + std::to_string(here.line() + 1),
                                 "CODE_FUNC=" + std::string(here.function_name())});
    EXPECT_EQ(sent[0], logged);
    std::vector<std::string> byHand{"MESSAGE=Made by hand"};
    byHand.insert(byHand.end(), common.begin(), common.end());
    EXPECT_EQ(sent[1], byHand);
}
