// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <expected>
#include <iosfwd>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One reader for the command lines of every program: each command declares its options in a
// table, and gets the same errors and a `--help` in the same shape (the shape help2man reads).
namespace CommandLine {

// An option of a command: a switch, or one that takes the next argument as its value.
struct Option {
    std::string_view name;
    // What the value is, as the help shows it ("FILE"); empty for a switch.
    std::string_view value;
    std::string_view help;
};

// Every program's own --version.
inline constexpr Option versionOption{"--version", "", "print the name and version and exit"};

inline constexpr std::size_t anyNumber = std::numeric_limits<std::size_t>::max();

struct Command {
    std::string_view program;
    // Empty for the program's own line (its --help and --version).
    std::string_view name;
    // The operands as the synopsis shows them ("[STATION] [FILE]").
    std::string_view operands;
    std::string_view summary;
    std::span<const Option> options;
    std::size_t maximumOperands = 0;
    // A paragraph after the options, if any.
    std::string_view notes = {};
};

struct Given {
    std::string_view name;
    std::string value;
};

struct Arguments {
    // In the order given; a switch has an empty value.
    std::vector<Given> options;
    std::vector<std::string> operands;
    // How many options came before the first operand.
    std::size_t firstOperandAt = 0;
    bool help = false;

    bool has(std::string_view name) const;
    // The value of the option's last occurrence.
    std::optional<std::string> value(std::string_view name) const;
};

// Every argument that starts with "--" is an option; anything else (a lone "-" too) an operand.
// A command without options and operands takes no arguments at all. "--help" is every
// command's; it is answered only when the rest of the line reads.
std::expected<Arguments, std::string> read(const Command& command,
                                           std::span<const std::string> arguments);

// "pomi card [OPTION]... [STATION]"
std::string synopsis(const Command& command);

// The command's --help: a "Usage:" line, its summary, its options and its notes.
std::string help(const Command& command);

// What a program with subcommands says to --help: a "Usage:" line per command, then each
// command's summary and the program's own options.
std::string programHelp(const Command& program, std::span<const Command> commands);

// The message, the command's synopsis and where its help is, for standard error.
std::string usageError(const Command& command, std::string_view message);

// The same for a line that names no command: the message and every command's synopsis.
std::string programUsageError(const Command& program, std::span<const Command> commands,
                              std::string_view message);

inline constexpr int exitHelped = 0;
inline constexpr int exitUsage = 2;

// The command's arguments, or the exit code once its help is on out or the usage error on err.
std::expected<Arguments, int> readOrAnswer(const Command& command,
                                           std::span<const std::string> arguments,
                                           std::ostream& out, std::ostream& err);

// Tells err what is wrong with the command's line; returns exitUsage.
int reportUsageError(std::ostream& err, const Command& command, std::string_view message);

// A line that names no command: the program's --help or --version (which prints versionLine)
// on out, each on its own, or a usage error on err. Returns the exit code.
int answerProgramLine(const Command& program, std::span<const Command> commands,
                      std::span<const std::string> arguments, std::string_view versionLine,
                      std::ostream& out, std::ostream& err);

} // namespace CommandLine
