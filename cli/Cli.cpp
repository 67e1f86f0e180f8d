#include "Cli.h"

#include "BundleInfo.h"
#include "Commands.h"

#include <ostream>

void printUsage(std::ostream& stream)
{
    stream << "usage: pomi parse STATION [FILE] [--repeat N]\n"
              "       pomi now [STATION] [--json] [--widget] [--artwork-out FILE]\n"
              "       pomi history [STATION] [--since WHEN] [--search TEXT] [--limit N] "
              "[--json | --csv]\n"
              "       pomi bar [STATION] [--follow] [--format waybar | polybar | plain] "
              "[--width N]\n"
              "       pomi watch ARTIST... [--json]\n"
              "       pomi card [STATION] [--widget] [--loading] [--compact]\n"
              "                 [--version TEXT | --app-version] [--tinted]\n"
              "                 [--png FILE] [--scale N] [--json]\n"
              "       pomi --help | --version\n"
              "STATION is jWave, tokyoFM or interFM.\n";
}

std::optional<std::string> readStationOperand(const std::string& argument, std::string_view command,
                                              bool& haveStation, RadioStation& station)
{
    if (haveStation) {
        return std::string(command) + " takes at most one station";
    }
    const std::optional<RadioStation> named = RadioStations::fromRawValue(argument);
    if (!named) {
        return "unknown station \"" + argument + "\"";
    }
    station = *named;
    haveStation = true;
    return std::nullopt;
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

namespace {

int runCommand(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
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
    if (arguments.front() == "watch") {
        return runWatchCommand(rest, out, err, environment, follow);
    }
    if (arguments.front() == "history") {
        return runHistoryCommand(rest, out, err, environment);
    }
    if (arguments.front() == "card") {
        return runCardModule(rest, out, err, environment);
    }
    if (arguments.size() == 1 && arguments.front() == "--help") {
        printUsage(out);
        return exitSuccess;
    }
    if (arguments.size() == 1 && arguments.front() == "--version") {
        out << "pomi " << appVersionText() << '\n';
        return exitSuccess;
    }
    return usageError(err, "unknown command \"" + arguments.front() + "\"");
}

} // namespace

int runCli(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
           std::ostream& err, const Environment& environment, FollowControl* follow)
{
    const int code = runCommand(arguments, in, out, err, environment, follow);
    // Output that never arrived (a full disk, a closed pipe) must not pass for success; most of
    // it is still buffered until this flush.
    out.flush();
    if (!out) {
        err << "pomi: cannot write standard output\n";
        return code == exitSuccess ? exitFailure : code;
    }
    return code;
}
