#include "Cli.h"

#include "Commands.h"

#include <ostream>

void printUsage(std::ostream& err)
{
    err << "usage: pomi parse STATION [FILE] [--repeat N]\n"
           "       pomi now [STATION] [--json] [--widget] [--artwork-out FILE]\n"
           "       pomi history [STATION] [--since WHEN] [--search TEXT] [--limit N] "
           "[--json | --csv]\n"
           "       pomi bar [STATION] [--follow] [--format waybar | polybar | plain] "
           "[--width N]\n"
           "STATION is jWave, tokyoFM or interFM.\n";
}

int usageError(std::ostream& err, const std::string& message)
{
    err << "pomi: " << message << '\n';
    printUsage(err);
    return exitUsage;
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
    if (arguments.empty()) {
        printUsage(err);
        return exitUsage;
    }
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
    if (arguments.front() == "history") {
        return runHistoryCommand(rest, out, err, environment);
    }
    return usageError(err, "unknown command \"" + arguments.front() + "\"");
}
