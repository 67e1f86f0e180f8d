#include "AtomicFile.h"
#include "Commands.h"
#include "JsonOutput.h"
#include "ProgramServices.h"
#include "RadioClient.h"
#include "TerminalText.h"
#include "TimeText.h"

#include <expected>
#include <ostream>

namespace {

struct NowArguments {
    RadioStation station = RadioStation::jWave;
    bool json = false;
    bool widget = false;
    std::optional<std::string> artworkOut;
};

std::expected<NowArguments, std::string> parseArguments(std::span<const std::string> arguments)
{
    NowArguments parsed;
    bool haveStation = false;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (argument == "--json") {
            parsed.json = true;
        } else if (argument == "--widget") {
            parsed.widget = true;
        } else if (argument == "--artwork-out") {
            if (index + 1 == arguments.size()) {
                return std::unexpected("--artwork-out needs a file");
            }
            parsed.artworkOut = arguments[++index];
        } else if (argument.starts_with("-")) {
            return std::unexpected("unknown option \"" + argument + "\"");
        } else if (const std::optional<std::string> error =
                       readStationOperand(argument, "now", haveStation, parsed.station)) {
            return std::unexpected(*error);
        }
    }
    return parsed;
}

// The reading as the card shows it, one line a row. The texts come from a station's page, so
// they go through terminalText: a title must not be able to drive the terminal.
void printReading(std::ostream& out, RadioStation station, const RadioReading& reading)
{
    out << displayName(station) << "  " << frequency(station) << "  ["
        << statusLabel(reading.status) << "]\n";
    if (reading.track) {
        out << terminalText(reading.track->title) << '\n'
            << terminalText(reading.track->artist) << '\n'
            << terminalText(reading.track->airedAt) << " 放送 (JST)\n";
    } else {
        out << (reading.status == RadioStatus::loading ? "確認中…" : "曲情報なし") << '\n';
    }
    if (reading.detail) {
        out << terminalText(*reading.detail) << '\n';
    }
    if (reading.checkedAt) {
        out << localMinute(*reading.checkedAt) << " 更新\n";
    }
    if (reading.artwork) {
        out << "カバー画像 " << reading.artwork->size() << " バイト\n";
    }
}

} // namespace

int runNowCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                  const Environment& environment)
{
    const std::expected<NowArguments, std::string> parsed = parseArguments(arguments);
    if (!parsed) {
        return usageError(err, parsed.error());
    }
    const std::optional<RadioSettings> settings = settingsOrReport(environment, err);
    if (!settings) {
        return exitUsage;
    }
    const auto services = programServices("pomi", *settings, environment, err);

    const RadioReading reading =
        RadioClient(parsed->station, parsed->widget, services).fetchReading();

    if (parsed->json) {
        out << readingJson(parsed->station, reading).dump() << '\n';
    } else {
        printReading(out, parsed->station, reading);
    }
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
