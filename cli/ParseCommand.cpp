// SPDX-License-Identifier: MIT
#include "Commands.h"
#include "JsonOutput.h"
#include "RadioPageParser.h"
#include "RadioSettings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>
#include <vector>

namespace {

// Parses a saved station page and prints the song, or the failure, as one line of JSON.
// runParseCommand reads the whole page into memory before the first parse, so the measured times
// include no file or stream reading. With --repeat the same page is parsed again and again and the
// last result is printed. The JSON goes to out and the timing to err, so a program reading the
// JSON sees nothing else. An unreadable page ends with exitUsage, a page that does not parse with
// exitFailure.
struct ParseArguments {
    RadioStation station = RadioStation::jWave;
    // Standard input when absent.
    std::optional<std::string> file;
    // At least 1 once parseArguments has accepted it; the parse loop and median both rely on that.
    int repeat = 1;
    // --repeat was given: report the time per parse.
    bool timed = false;
};

constexpr std::array options{
    CommandLine::Option{"--repeat", "N",
                        "parse N times and print the median time per parse on "
                        "standard error"},
};

std::expected<ParseArguments, std::string> parseArguments(const CommandLine::Arguments& arguments)
{
    ParseArguments parsed;
    if (const std::optional<std::string> count = arguments.value("--repeat")) {
        parsed.timed = true;
        const auto [end, error] =
            std::from_chars(count->data(), count->data() + count->size(), parsed.repeat);
        // from_chars stops at the first character it cannot use, so the end is compared too: "12x"
        // reads as 12 but is refused. A number too large for an int sets the error, and "0" or
        // "-3" fails the last test.
        if (error != std::errc() || end != count->data() + count->size() || parsed.repeat < 1) {
            return std::unexpected("--repeat needs a whole number of at least 1, not \"" + *count +
                                   "\"");
        }
    }
    // The now command falls back to J-WAVE when no station is named; here one is required, so this
    // is tested before stationOperand is asked.
    if (arguments.operands.empty()) {
        return std::unexpected("parse needs a station");
    }
    const std::expected<RadioStation, std::string> station = stationOperand(arguments);
    if (!station) {
        return std::unexpected(station.error());
    }
    parsed.station = *station;
    // "-" leaves file unset, the same as no second operand, so both read standard input. A file
    // with that very name can be given as "./-".
    if (arguments.operands.size() == 2 && arguments.operands[1] != "-") {
        parsed.file = arguments.operands[1];
    }
    return parsed;
}

// Nothing when a read fails. (Inserting the stream's buffer into a string stream would swallow
// the failure and yield an empty page.)
std::optional<std::string> readAll(std::istream& stream)
{
    std::string bytes;
    std::array<char, 65536> buffer;
    while (stream) {
        stream.read(buffer.data(), buffer.size());
        // The last read usually comes up short and puts the stream in a failed state, so its bytes
        // are added by gcount before the loop looks at the state again.
        bytes.append(buffer.data(), static_cast<std::size_t>(stream.gcount()));
    }
    // Reaching the end sets the eof and fail bits; only the bad bit means that the reading itself
    // broke, and then the bytes collected so far are dropped.
    if (stream.bad()) {
        return std::nullopt;
    }
    return bytes;
}

// Sorts its own copy, so the caller's order is kept. An even count takes the mean of the two
// middle values: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and gives (2 + 3) / 2 = 2.5. The list must not be
// empty, or middle - 1 would point before its start.
double median(std::vector<double> values)
{
    std::ranges::sort(values);
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

const CommandLine::Command& parseCommandLine()
{
    static const CommandLine::Command command{
        .program = "pomi",
        .name = "parse",
        .operands = "STATION [FILE]",
        .summary = "Parse a saved station page (FILE, or standard input when it is absent or -) "
                   "and print the song as one line of JSON.",
        .options = options,
        .maximumOperands = 2,
    };
    return command;
}

int runParseCommand(std::span<const std::string> arguments, std::istream& in, std::ostream& out,
                    std::ostream& err, const Environment& environment)
{
    const auto line = CommandLine::readOrAnswer(parseCommandLine(), arguments, out, err);
    if (!line) {
        return line.error();
    }
    const std::expected<ParseArguments, std::string> parsed = parseArguments(*line);
    if (!parsed) {
        return CommandLine::reportUsageError(err, parseCommandLine(), parsed.error());
    }
    const std::optional<RadioSettings> settings = settingsOrReport(environment, err);
    if (!settings) {
        return exitUsage;
    }

    std::optional<std::string> page;
    if (parsed->file) {
        // A folder opens as a stream that reads as empty; it is no page.
        std::error_code error;
        std::ifstream file(*parsed->file, std::ios::binary);
        // With an error_code this test answers false instead of throwing when the path cannot be
        // examined, and the read then decides.
        if (file && !std::filesystem::is_directory(*parsed->file, error)) {
            page = readAll(file);
        }
    } else {
        page = readAll(in);
    }
    // A file that did not open, a folder and a failed read all end here. An empty file is still a
    // page and goes on to the parser.
    if (!page) {
        err << "pomi: cannot read " << parsed->file.value_or("standard input") << '\n';
        return exitUsage;
    }

    // Only a starting value, since the type needs one; the first run replaces it.
    ParseResult result = std::unexpected(RadioSource::Failure::format());
    std::vector<double> microseconds;
    for (int run = 0; run < parsed->repeat; ++run) {
        // The steady clock never goes back, so a change of the system time cannot spoil a
        // measurement.
        const auto start = std::chrono::steady_clock::now();
        // The page is read the way a fetched body is: strictly as UTF-8, then parsed.
        result = RadioPageParser::parse(*page, parsed->station, settings->coverImageHost);
        const std::chrono::duration<double, std::micro> elapsed =
            std::chrono::steady_clock::now() - start;
        microseconds.push_back(elapsed.count());
    }

    out << (result ? trackJson(*result) : failureJson(result.error())).dump() << '\n';
    if (parsed->timed) {
        err << "parsed " << parsed->repeat << " times: median " << std::fixed
            << std::setprecision(1) << median(microseconds) << " us per parse\n";
    }
    return result ? exitSuccess : exitFailure;
}
