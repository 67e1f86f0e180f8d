// SPDX-License-Identifier: MIT
#include "CommandLine.h"

#include <array>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::HasSubstr;

// Drives the command-line reader and its help and error texts with two sample commands of an
// imaginary tool. One takes options and a single operand, the other takes nothing, so between them
// they cover both forms of usage line and error. Reading gives either the parsed line or an error
// text, which the usage functions then wrap for printing. The expected texts are compared
// literally, so spacing and line breaks count.
constexpr std::array options{
    CommandLine::Option{"--json", "", "print JSON"},
    CommandLine::Option{"--png", "FILE", "draw into FILE"},
};

const CommandLine::Command drawCommand{
    .program = "tool",
    .name = "draw",
    .operands = "[STATION]",
    .summary = "Draw a station.",
    .options = options,
    .maximumOperands = 1,
    .notes = "STATION is a name.",
};

// Leaves the operand limit at its default and has no options, so every argument but --help is an
// error for it.
const CommandLine::Command listCommand{
    .program = "tool",
    .name = "list",
    .operands = {},
    .summary = "List.",
    .options = {},
};

TEST(CommandLine, ReadsSwitchesValuesAndOperandsInOrder)
{
    const auto read =
        CommandLine::read(drawCommand, std::vector<std::string>{"--png", "a.png", "jWave", "--json",
                                                                "--png", "--b.png"});
    ASSERT_TRUE(read) << read.error();
    EXPECT_TRUE(read->has("--json"));
    // A value is the next argument whatever it looks like; the last one counts.
    EXPECT_EQ(read->value("--png"), "--b.png");
    // A switch that was given has an empty value, while an option that was not given has none at
    // all; callers can tell the two apart.
    EXPECT_EQ(read->value("--json"), "");
    EXPECT_EQ(read->value("--scale"), std::nullopt);
    EXPECT_EQ(read->operands, std::vector<std::string>{"jWave"});
    // One option, --png with its value, comes before jWave, so the position is 1 even though jWave
    // is the third argument.
    EXPECT_EQ(read->firstOperandAt, 1u);
    EXPECT_FALSE(read->help);
}

TEST(CommandLine, EveryCommandGivesTheSameErrors)
{
    // The second row fails on interFM because draw allows one operand and jWave has used it up. A
    // command without options or operands gets one fixed message, whichever argument it was
    // handed.
    const struct {
        const CommandLine::Command& command;
        std::vector<std::string> arguments;
        const char* error;
    } rows[] = {
        {drawCommand, {"--scale"}, "unexpected argument \"--scale\""},
        {drawCommand, {"jWave", "interFM"}, "unexpected argument \"interFM\""},
        {drawCommand, {"--png"}, "--png needs a value"},
        // Help is answered only for a line that reads.
        {drawCommand, {"--help", "--large"}, "unexpected argument \"--large\""},
        {listCommand, {"x"}, "list takes no arguments"},
        {listCommand, {"--json"}, "list takes no arguments"},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.error);
        const auto read = CommandLine::read(row.command, row.arguments);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), row.error);
    }
    EXPECT_EQ(CommandLine::usageError(drawCommand, "--png needs a value"),
              "tool: --png needs a value\n"
              "usage: tool draw [OPTION]... [STATION]\n"
              "Try 'tool draw --help' for more information.\n");
}

TEST(CommandLine, HelpIsEveryCommandsAndInTheShapeManPagesAreMadeFrom)
{
    // Neither command lists --help among its options; the reader accepts it for both.
    for (const CommandLine::Command* command : {&drawCommand, &listCommand}) {
        const auto read = CommandLine::read(*command, std::vector<std::string>{"--help"});
        ASSERT_TRUE(read) << read.error();
        EXPECT_TRUE(read->help);
    }
    // The --help row is added after the command's own options. Descriptions start after 24
    // characters: two spaces, then the option and its value name padded to 22.
    EXPECT_EQ(CommandLine::help(drawCommand), "Usage: tool draw [OPTION]... [STATION]\n"
                                              "Draw a station.\n"
                                              "\n"
                                              "Options:\n"
                                              "  --json                print JSON\n"
                                              "  --png FILE            draw into FILE\n"
                                              "  --help                print this help and exit\n"
                                              "\n"
                                              "STATION is a name.\n");

    constexpr std::array programOptions{
        CommandLine::Option{"--version", "", "print the version and exit"}};
    // The program itself is described as a command with an empty name; its options supply the last
    // usage line, where --help is added again.
    const CommandLine::Command program{.program = "tool",
                                       .name = {},
                                       .operands = {},
                                       .summary = "A tool.",
                                       .options = programOptions};
    const std::array commands{drawCommand, listCommand};
    const std::string help = CommandLine::programHelp(program, commands);
    EXPECT_THAT(help, testing::StartsWith("Usage: tool draw [OPTION]... [STATION]\n"
                                          "  or:  tool list\n"
                                          "  or:  tool --version | --help\n"
                                          "A tool.\n"));
    // The leading line break in the pattern ties the row to the start of a line, so the usage text
    // above cannot satisfy it.
    EXPECT_THAT(help, HasSubstr("\n  draw                  Draw a station.\n"));
    EXPECT_THAT(help, HasSubstr("\n  --version             print the version and exit\n"));
    EXPECT_THAT(CommandLine::programUsageError(program, commands, "unknown command \"x\""),
                HasSubstr("usage: tool draw [OPTION]... [STATION]\n       tool list\n"));
}

} // namespace
