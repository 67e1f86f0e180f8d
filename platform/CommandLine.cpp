// SPDX-License-Identifier: MIT
#include "CommandLine.h"

#include <algorithm>
#include <ostream>

namespace CommandLine {

namespace {

// Reads command lines against option tables and builds the help and error text from the same
// tables. read() goes through the arguments once and gives either the parsed line or a message;
// readOrAnswer() and answerProgramLine() call it, write help or a usage error to the streams they
// are given and turn the outcome into an exit code. The text builders share synopsis(),
// commandName() and ownLine(), so a change there shows in help and errors alike. Parsed options
// keep views of the names in the caller's table, so the text behind that table must outlive them.
constexpr Option helpOption{"--help", "", "print this help and exit"};

std::string commandName(const Command& command)
{
    std::string name(command.program);
    if (!command.name.empty()) {
        name += ' ';
        name += command.name;
    }
    return name;
}

// Matches the whole argument, so "--file=x" does not find "--file". The pointer leads into the
// command's own table; null means the name is not in it.
const Option* find(const Command& command, std::string_view name)
{
    const auto found = std::ranges::find(command.options, name, &Option::name);
    return found == command.options.end() ? nullptr : &*found;
}

constexpr std::size_t lineWidth = 79;
constexpr std::size_t helpColumn = 24;

// The words of text in lines of at most lineWidth columns, the first going on from column
// start, the others indented to column indent.
std::string wrapped(std::string_view text, std::size_t start, std::size_t indent)
{
    std::string lines;
    std::size_t column = start;
    bool lineStart = true;
    while (!text.empty()) {
        // Without another space find gives npos, and min makes the word the rest of the text. Two
        // spaces in a row give an empty word between them, so both spaces are kept within a line.
        const std::size_t end = std::min(text.find(' '), text.size());
        const std::string_view word = text.substr(0, end);
        // The last word has no space after it, and remove_prefix must not be asked for more than
        // the text holds.
        text.remove_prefix(std::min(end + 1, text.size()));
        // The 1 is the space before the word: from column 70 a word of 8 ends at 79 and stays, one
        // of 9 moves down. A word at the start of a line is placed whatever its length, so a very
        // long one overruns instead of looping.
        if (!lineStart && column + 1 + word.size() > lineWidth) {
            lines += '\n' + std::string(indent, ' ');
            column = indent;
            lineStart = true;
        }
        if (!lineStart) {
            lines += ' ';
            ++column;
        }
        lines += word;
        column += word.size();
        lineStart = false;
    }
    return lines + '\n';
}

// "--help" makes a left part of 8, padded with 16 spaces to column 24. A left part of 22 still
// fits with two spaces; from 23 on the help follows after two spaces, and only its later lines
// start at column 24.
std::string optionLine(const Option& option)
{
    std::string left = "  " + std::string(option.name);
    if (!option.value.empty()) {
        left += ' ';
        left += option.value;
    }
    // Help text starts in one column while the option leaves room; help2man reads either.
    left += left.size() + 2 <= helpColumn ? std::string(helpColumn - left.size(), ' ') : "  ";
    return left + wrapped(option.help, left.size(), helpColumn);
}

// "pomi --help | --version"
std::string ownLine(const Command& program)
{
    std::string line(program.program);
    const char* separator = " ";
    for (const Option& option : program.options) {
        line += separator + std::string(option.name);
        separator = " | ";
    }
    return line;
}

// --help is added here, after the table's options, because read() accepts it without an entry in
// the table.
std::string optionsSection(std::span<const Option> options)
{
    std::string text = "\nOptions:\n";
    for (const Option& option : options) {
        text += optionLine(option);
    }
    return text + optionLine(helpOption);
}

} // namespace

bool Arguments::has(std::string_view name) const
{
    return std::ranges::find(options, name, &Given::name) != options.end();
}

std::optional<std::string> Arguments::value(std::string_view name) const
{
    // Searching from the back makes the last one win: "--out a --out b" gives "b". A switch that
    // was given yields an empty text, which differs from nullopt.
    const auto last = std::ranges::find(options.rbegin(), options.rend(), name, &Given::name);
    if (last == options.rend()) {
        return std::nullopt;
    }
    return last->value;
}

std::expected<Arguments, std::string> read(const Command& command,
                                           std::span<const std::string> arguments)
{
    Arguments parsed;
    const bool takesNothing = command.options.empty() && command.maximumOperands == 0;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        // Tested before the table and before takesNothing, so --help works for a command that
        // takes no arguments. It only sets a flag: the loop goes on, and a bad argument later
        // still fails the whole line.
        if (argument == helpOption.name) {
            parsed.help = true;
            continue;
        }
        if (takesNothing) {
            return std::unexpected(
                std::string(command.name.empty() ? command.program : command.name) +
                " takes no arguments");
        }
        if (!argument.starts_with("--")) {
            // The limit is checked before the operand is added, so a maximum of 0 refuses the
            // first one. With anyNumber as the maximum the count never gets there.
            if (parsed.operands.size() == command.maximumOperands) {
                return std::unexpected("unexpected argument \"" + argument + "\"");
            }
            if (parsed.operands.empty()) {
                // With two switches, "--a x --b" gives 1: only --a was read before x. Callers can
                // so tell options before the first operand from those after it.
                parsed.firstOperandAt = parsed.options.size();
            }
            parsed.operands.push_back(argument);
            continue;
        }
        const Option* option = find(command, argument);
        if (option == nullptr) {
            return std::unexpected("unexpected argument \"" + argument + "\"");
        }
        if (option->value.empty()) {
            parsed.options.push_back({option->name, {}});
            continue;
        }
        if (index + 1 == arguments.size()) {
            return std::unexpected(argument + " needs a value");
        }
        // The next argument is taken as it stands, even if it is "--help" or the name of an
        // option. The increment keeps the loop from reading it a second time.
        parsed.options.push_back({option->name, arguments[++index]});
    }
    // Without operands every option counts as coming before the first one, so the index never
    // points past the options.
    if (parsed.operands.empty()) {
        parsed.firstOperandAt = parsed.options.size();
    }
    return parsed;
}

std::string synopsis(const Command& command)
{
    std::string line = commandName(command);
    if (!command.options.empty()) {
        line += " [OPTION]...";
    }
    if (!command.operands.empty()) {
        line += ' ';
        line += command.operands;
    }
    return line;
}

std::string help(const Command& command)
{
    std::string text = "Usage: " + synopsis(command) + '\n' + wrapped(command.summary, 0, 0) +
                       optionsSection(command.options);
    if (!command.notes.empty()) {
        text += '\n' + wrapped(command.notes, 0, 0);
    }
    return text;
}

std::string programHelp(const Command& program, std::span<const Command> commands)
{
    std::string text;
    for (const Command& command : commands) {
        // An empty text marks the first line. Both leads are seven characters long, so the
        // synopses line up.
        text += (text.empty() ? "Usage: " : "  or:  ") + synopsis(command) + '\n';
    }
    // When there are no commands this is the first line and gets the "Usage: " lead itself.
    text += (text.empty() ? "Usage: " : "  or:  ") + ownLine(program) + " | --help\n" +
            wrapped(program.summary, 0, 0) + "\nCommands:\n";
    for (const Command& command : commands) {
        // A command is laid out as an option without a value, so its summary wraps in the same
        // column as the options' help.
        text += optionLine({command.name, "", command.summary});
    }
    text += optionsSection(program.options);
    text += "\nEach command's --help describes its options.\n";
    if (!program.notes.empty()) {
        text += '\n' + wrapped(program.notes, 0, 0);
    }
    return text;
}

std::string usageError(const Command& command, std::string_view message)
{
    return std::string(command.program) + ": " + std::string(message) +
           "\nusage: " + synopsis(command) + "\nTry '" + commandName(command) +
           " --help' for more information.\n";
}

std::string programUsageError(const Command& program, std::span<const Command> commands,
                              std::string_view message)
{
    std::string text = std::string(program.program) + ": " + std::string(message) + '\n';
    const char* lead = "usage: ";
    for (const Command& command : commands) {
        text += lead + synopsis(command) + '\n';
        // Seven spaces, as wide as "usage: ", put the later synopses under the first.
        lead = "       ";
    }
    return text + lead + ownLine(program) + " | --help\nTry '" + std::string(program.program) +
           " --help' for more information.\n";
}

// The unexpected side means the line has been dealt with, not that it failed: after --help it
// holds exitHelped, which is 0. A caller returns that code and does not run the command.
std::expected<Arguments, int> readOrAnswer(const Command& command,
                                           std::span<const std::string> arguments,
                                           std::ostream& out, std::ostream& err)
{
    std::expected<Arguments, std::string> parsed = read(command, arguments);
    if (!parsed) {
        return std::unexpected(reportUsageError(err, command, parsed.error()));
    }
    if (parsed->help) {
        out << help(command);
        return std::unexpected(exitHelped);
    }
    return std::move(*parsed);
}

int reportUsageError(std::ostream& err, const Command& command, std::string_view message)
{
    err << usageError(command, message);
    return exitUsage;
}

int answerProgramLine(const Command& program, std::span<const Command> commands,
                      std::span<const std::string> arguments, std::string_view versionLine,
                      std::ostream& out, std::ostream& err)
{
    const std::expected<Arguments, std::string> parsed = read(program, arguments);
    // Exactly one thing may be asked for. An empty line counts 0 and "--version --help" counts 2,
    // so both are refused; --help is a flag and counts once however often it is given. A failed
    // parse ends the test before parsed is read.
    if (!parsed || parsed->options.size() + (parsed->help ? 1 : 0) != 1) {
        err << programUsageError(program, commands,
                                 parsed ? "--help and --version go alone" : parsed.error());
        return exitUsage;
    }
    if (parsed->help) {
        out << programHelp(program, commands);
    } else {
        // What is left is a single option from the program's table, and its name is not looked at:
        // another option added to that table would print the version too until it gets its own
        // branch.
        out << versionLine << '\n';
    }
    return exitHelped;
}

} // namespace CommandLine
