#include "Logger.h"

#include "MemoryLogSink.h"
#include "TestEnvironment.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

std::string contents(std::FILE* file)
{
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
    std::fflush(stderr);
    std::unique_ptr<std::FILE, decltype(&std::fclose)> capture(std::tmpfile(), &std::fclose);
    const int saved = dup(STDERR_FILENO);
    dup2(fileno(capture.get()), STDERR_FILENO);
    writes();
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
    static MemoryLogSink journal;
    const JournalSend send = [](const LogLine& line) {
        if (line.message.find("lost") != std::string::npos) {
            return -ECONNREFUSED;
        }
        journal.write(line);
        return 0;
    };
    auto fallback = std::make_shared<MemoryLogSink>();
    const Logger logger("jp.pomi.example", "RadioTimeline", journalLogSink(send, fallback));
    logger.log("Timeline requested: jWave");
    logger.log("Timeline lost: jWave");

    EXPECT_EQ(journal.messages(), std::vector<std::string>{"Timeline requested: jWave"});
    const std::vector<LogLine> refused{
        {"jp.pomi.example", "RadioTimeline", "Timeline lost: jWave"}};
    EXPECT_EQ(fallback->lines(), refused);
}
