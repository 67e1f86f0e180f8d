// SPDX-License-Identifier: MIT
#include "Cli.h"

#include "BundleInfo.h"
#include "Commands.h"

#include <array>
#include <ostream>

namespace {

// Dispatches the program's command line: the first argument picks the command, the rest go to its
// run function, and the exit code comes back through runCli. A first argument that starts with
// "--" is answered for the program as a whole, while an empty line or an unknown word is a usage
// error. runCli then flushes the output, so that a failed write can change the result.
// stationOperand and settingsOrReport hold the checks that commands share.
constexpr std::array programOptions{
    CommandLine::versionOption,
};

const CommandLine::Command program{
    .program = "pomi",
    .name = {},
    .operands = {},
    .summary = "What J-WAVE, TOKYO FM and InterFM are playing, read from the stations' pages.",
    .options = programOptions,
    .notes = "STATION is jWave, tokyoFM or interFM. Exit status: 0 success, 1 a failed parse or "
             "write, 2 a usage or configuration error.",
};

// This list serves the program-level answers and usage errors, while runCommand compares names on
// its own. A new command therefore needs an entry here, a larger array size and a branch there.
std::array<CommandLine::Command, 6> commands()
{
    return {parseCommandLine(), nowCommandLine(),   historyCommandLine(),
            barCommandLine(),   watchCommandLine(), cardCommandLine()};
}

int programUsageError(std::ostream& err, std::string_view message)
{
    err << CommandLine::programUsageError(program, commands(), message);
    return exitUsage;
}

int runCommand(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
               std::ostream& err, const Environment& environment, FollowControl* follow)
{
    if (arguments.empty()) {
        return programUsageError(err, "no command given");
    }
    if (arguments.front().starts_with("--")) {
        return CommandLine::answerProgramLine(program, commands(), arguments,
                                              "pomi " + appVersionText(), out, err);
    }
    // The check for an empty line above is what makes begin() + 1 valid. For "now jWave" the rest
    // is just "jWave". The span only views the strings, so the caller's vector must outlive the
    // command.
    const std::span<const std::string> rest(arguments.begin() + 1, arguments.end());
    if (arguments.front() == "parse") {
        return runParseCommand(rest, in, out, err, environment);
    }
    if (arguments.front() == "now") {
        return runNowCommand(rest, out, err, environment);
    }
    if (arguments.front() == "bar") {
        return runBarCommand(rest, out, err, environment, follow);
    }
    if (arguments.front() == "watch") {
        return runWatchCommand(rest, out, err, environment, follow);
    }
    if (arguments.front() == "history") {
        return runHistoryCommand(rest, out, err, environment);
    }
    if (arguments.front() == "card") {
        return runCardModule(rest, out, err, environment);
    }
    return programUsageError(err, "unknown command \"" + arguments.front() + "\"");
}

} // namespace

std::expected<RadioStation, std::string> stationOperand(const CommandLine::Arguments& arguments)
{
    // A missing operand is a valid choice here, not an error; a caller that gives it another
    // meaning must test for it first.
    if (arguments.operands.empty()) {
        return RadioStation::jWave;
    }
    const std::string& name = arguments.operands.front();
    const std::optional<RadioStation> named = RadioStations::fromRawValue(name);
    if (!named) {
        return std::unexpected("unknown station \"" + name + "\"");
    }
    return *named;
}

std::optional<RadioSettings> settingsOrReport(const Environment& environment, std::ostream& err)
{
    std::expected<RadioSettings, std::string> settings =
        RadioSettings::fromEnvironment(environment);
    if (!settings) {
        err << "pomi: " << settings.error() << '\n';
        return std::nullopt;
    }
    return std::move(*settings);
}

int runCli(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
           std::ostream& err, const Environment& environment, FollowControl* follow)
{
    const int code = runCommand(arguments, in, out, err, environment, follow);
    // Output that never arrived (a full disk, a closed pipe) must not pass for success; most of
    // it is still buffered until this flush.
    out.flush();
    if (!out) {
        err << "pomi: cannot write standard output\n";
        // Only success is replaced: a 0 becomes 1, while a usage error keeps its 2.
        return code == exitSuccess ? exitFailure : code;
    }
    return code;
}
