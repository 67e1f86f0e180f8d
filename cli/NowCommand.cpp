// SPDX-License-Identifier: MIT
#include "AtomicFile.h"
#include "Commands.h"
#include "JsonOutput.h"
#include "ProgramServices.h"
#include "RadioClient.h"
#include "SongHistory.h"
#include "TerminalText.h"
#include "TimeText.h"

#include <array>
#include <expected>
#include <ostream>

namespace {

// Fetches one station's reading once and prints it, as text rows or as one line of JSON.
// runNowCommand takes its steps in a fixed order: the arguments, then the settings, then the
// services, so a usage or settings error returns before anything is fetched. The reading is then
// recorded if it is a live song, printed, and its artwork written last. Trouble with the store or
// the history only adds a line on err, while a failed artwork write changes the exit code after
// the reading is already out.
struct NowArguments {
    RadioStation station = RadioStation::jWave;
    bool json = false;
    bool widget = false;
    std::optional<std::string> artworkOut;
};

constexpr std::array options{
    CommandLine::Option{"--json", "", "print the reading as one line of JSON"},
    CommandLine::Option{"--widget", "", "fetch with the widget's shorter time limits"},
    CommandLine::Option{"--artwork-out", "FILE", "write the cover thumbnail (JPEG) to FILE"},
};

std::expected<NowArguments, std::string> parseArguments(const CommandLine::Arguments& arguments)
{
    const std::expected<RadioStation, std::string> station = stationOperand(arguments);
    if (!station) {
        // The text goes back to runNowCommand, which reports it as a usage error.
        return std::unexpected(station.error());
    }
    return NowArguments{.station = *station,
                        .json = arguments.has("--json"),
                        .widget = arguments.has("--widget"),
                        .artworkOut = arguments.value("--artwork-out")};
}

// The reading as the card shows it, one line a row. The texts come from a station's page, so
// they go through terminalText: a title must not be able to drive the terminal.
void printReading(std::ostream& out, RadioStation station, const RadioReading& reading)
{
    out << displayName(station) << "  " << frequency(station) << "  ["
        << statusLabel(reading.status) << "]\n";
    // A reading without a track still gets one row: 確認中… while it is loading, 曲情報なし for every
    // other status.
    if (reading.track) {
        out << terminalText(reading.track->title) << '\n'
            << terminalText(reading.track->artist) << '\n'
            << terminalText(reading.track->airedAt) << " 放送 (JST)\n";
    } else {
        out << (reading.status == RadioStatus::loading ? "確認中…" : "曲情報なし") << '\n';
    }
    // The detail, the time and the artwork do not depend on there being a track; each adds its row
    // only when the reading has it.
    if (reading.detail) {
        out << terminalText(*reading.detail) << '\n';
    }
    if (reading.checkedAt) {
        out << localMinute(*reading.checkedAt) << " 更新\n";
    }
    if (reading.artwork) {
        // Only the size is shown here; runNowCommand writes the image itself when --artwork-out
        // names a file.
        out << "カバー画像 " << reading.artwork->size() << " バイト\n";
    }
}

// Why the reading did not go into the shared history, if it did not.
std::optional<std::string> recordInHistory(const Environment& environment, RadioStation station,
                                           const RadioReading& reading)
{
    const std::expected<std::shared_ptr<SongHistory>, std::string> history =
        openSongHistory(environment, std::chrono::system_clock::now());
    // A history that cannot be opened comes back as a reason, just like a failed record, so the
    // caller needs one message for both.
    if (!history) {
        return history.error();
    }
    // A failure to record arrives through the handler, so the handler has to be set before record
    // is called. It writes to this local by reference, so the reason has to arrive before this
    // function returns.
    std::optional<std::string> notRecorded;
    (*history)->setRecordFailureHandler(
        [&notRecorded](const std::string& reason) { notRecorded = reason; });
    (*history)->record(station, reading);
    return notRecorded;
}

} // namespace

const CommandLine::Command& nowCommandLine()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const CommandLine::Command command{
        .program = "pomi",
        .name = "now",
        .operands = "[STATION]",
        .summary = "Fetch the station (J-WAVE when none is named) once and print its reading.",
        .options = options,
        .maximumOperands = 1,
    };
    return command;
}

int runNowCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                  const Environment& environment)
{
    // The error side holds the exit code itself, not a message, so it is returned with nothing
    // more printed here.
    const auto line = CommandLine::readOrAnswer(nowCommandLine(), arguments, out, err);
    if (!line) {
        return line.error();
    }
    const std::expected<NowArguments, std::string> parsed = parseArguments(*line);
    if (!parsed) {
        return CommandLine::reportUsageError(err, nowCommandLine(), parsed.error());
    }
    const std::optional<RadioSettings> settings = settingsOrReport(environment, err);
    if (!settings) {
        return exitUsage;
    }
    // The history is opened only for the one reading it keeps, a live song: a run that brings
    // nothing new spends nothing on it.
    const OpenedServices opened =
        openProgramServices("pomi", *settings, environment, WithHistory::no);
    // A store problem does not end the run: the fetch below uses opened.services either way.
    if (opened.storeProblem) {
        err << "pomi: " << *opened.storeProblem << "; running without its saved state\n";
    }

    const RadioReading reading =
        RadioClient(parsed->station, parsed->widget, opened.services).fetchReading();
    if (reading.status == RadioStatus::live && reading.track) {
        if (const std::optional<std::string> notRecorded =
                recordInHistory(environment, parsed->station, reading)) {
            err << "pomi: the song was not recorded in the history: " << *notRecorded << '\n';
        }
    }

    if (parsed->json) {
        out << readingJson(parsed->station, reading).dump() << '\n';
    } else {
        printReading(out, parsed->station, reading);
    }
    // A reading without artwork is no error even when --artwork-out was given: nothing is written,
    // a file already there stays as it was, and the run succeeds.
    if (parsed->artworkOut && reading.artwork) {
        // Written beside the target and renamed over it: a run stopped half-way leaves the old
        // file, never half an image.
        const std::error_code error = writeFileAtomically(*parsed->artworkOut, *reading.artwork);
        if (error) {
            err << "pomi: cannot write " << *parsed->artworkOut << " (" << error.message() << ")\n";
            return exitFailure;
        }
    }
    return exitSuccess;
}
