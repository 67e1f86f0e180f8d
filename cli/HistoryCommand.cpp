#include "Commands.h"
#include "JsonOutput.h"
#include "SongHistory.h"
#include "TerminalText.h"
#include "TimeText.h"

#include <charconv>
#include <expected>
#include <ostream>

namespace {

enum class HistoryFormat { person, json, csv };

struct HistoryArguments {
    SongHistoryQuery query;
    HistoryFormat format = HistoryFormat::person;
};

// A person reading a terminal wants the recent plays; exports get everything unless asked.
constexpr std::size_t defaultPersonLimit = 50;

std::expected<HistoryArguments, std::string> parseArguments(std::span<const std::string> arguments,
                                                            RadioTime now)
{
    HistoryArguments parsed;
    bool formatGiven = false;
    bool haveStation = false;
    RadioStation station = RadioStation::jWave;
    const auto value = [&](std::size_t& index) -> std::expected<std::string, std::string> {
        if (index + 1 == arguments.size()) {
            return std::unexpected(arguments[index] + " needs a value");
        }
        return arguments[++index];
    };
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (argument == "--json" || argument == "--csv") {
            if (formatGiven) {
                return std::unexpected("--json and --csv go alone");
            }
            formatGiven = true;
            parsed.format = argument == "--json" ? HistoryFormat::json : HistoryFormat::csv;
        } else if (argument == "--since") {
            const auto text = value(index);
            if (!text) {
                return std::unexpected(text.error());
            }
            const std::optional<RadioTime> since = parseSince(*text, now);
            if (!since) {
                return std::unexpected("--since takes a date (2026-12-01), a local time "
                                       "(2026-12-01T18:30) or an age (90m, 12h, 7d), not \"" +
                                       *text + "\"");
            }
            parsed.query.since = since;
        } else if (argument == "--search") {
            const auto text = value(index);
            if (!text) {
                return std::unexpected(text.error());
            }
            parsed.query.search = *text;
        } else if (argument == "--limit") {
            const auto text = value(index);
            if (!text) {
                return std::unexpected(text.error());
            }
            std::size_t limit = 0;
            const char* end = text->data() + text->size();
            const auto [stop, error] = std::from_chars(text->data(), end, limit);
            if (error != std::errc() || stop != end || limit == 0) {
                return std::unexpected("--limit takes a whole number of at least 1, not \"" +
                                       *text + "\"");
            }
            parsed.query.limit = limit;
        } else if (argument.starts_with("-")) {
            return std::unexpected("unknown option \"" + argument + "\"");
        } else if (const std::optional<std::string> error =
                       readStationOperand(argument, "history", haveStation, station)) {
            return std::unexpected(*error);
        }
    }
    if (haveStation) {
        parsed.query.station = station;
    }
    if (!parsed.query.limit && parsed.format == HistoryFormat::person) {
        parsed.query.limit = defaultPersonLimit;
    }
    return parsed;
}

nlohmann::ordered_json playJson(const SongPlay& play)
{
    return {{"station", rawValue(play.station)},
            {"title", play.title},
            {"artist", play.artist},
            {"airedAt", play.airedAt},
            {"artworkURL", play.artworkURL ? nlohmann::ordered_json(*play.artworkURL) : nullptr},
            {"firstSeen", utcTimestamp(play.firstSeen)},
            {"lastSeen", utcTimestamp(play.lastSeen)}};
}

// RFC 4180: a field with a comma, quote or line break is quoted, its quotes doubled.
std::string csvField(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(text);
    }
    std::string quoted = "\"";
    for (const char character : text) {
        quoted += character;
        if (character == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

void printCsv(std::ostream& out, const std::vector<SongPlay>& plays)
{
    out << "station,title,artist,airedAt,artworkURL,firstSeen,lastSeen\r\n";
    for (const SongPlay& play : plays) {
        out << rawValue(play.station) << ',' << csvField(play.title) << ',' << csvField(play.artist)
            << ',' << csvField(play.airedAt) << ',' << csvField(play.artworkURL.value_or("")) << ','
            << utcTimestamp(play.firstSeen) << ',' << utcTimestamp(play.lastSeen) << "\r\n";
    }
}

// "2026-12-22 14:40  J-WAVE  14:38 放送  Title / Artist", the time first heard on this computer
// in its own time zone, then the station's printed aired time.
void printForPerson(std::ostream& out, const std::vector<SongPlay>& plays)
{
    for (const SongPlay& play : plays) {
        out << localMinute(play.firstSeen) << "  " << displayName(play.station) << "  "
            << terminalText(play.airedAt) << " 放送  " << terminalText(play.title) << " / "
            << terminalText(play.artist) << '\n';
    }
}

} // namespace

int runHistoryCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                      const Environment& environment)
{
    const RadioTime now = std::chrono::system_clock::now();
    const std::expected<HistoryArguments, std::string> parsed = parseArguments(arguments, now);
    if (!parsed) {
        return usageError(err, parsed.error());
    }
    auto history = SongHistory::open(SongHistory::defaultPath(environment));
    if (!history) {
        err << "pomi: " << history.error() << '\n';
        return exitFailure;
    }
    const auto plays = (*history)->plays(parsed->query);
    if (!plays) {
        err << "pomi: " << plays.error() << '\n';
        return exitFailure;
    }
    switch (parsed->format) {
    case HistoryFormat::json: {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const SongPlay& play : *plays) {
            list.push_back(playJson(play));
        }
        out << list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
        break;
    }
    case HistoryFormat::csv:
        printCsv(out, *plays);
        break;
    case HistoryFormat::person:
        printForPerson(out, *plays);
        break;
    }
    out.flush();
    if (!out) {
        err << "pomi: cannot write the history\n";
        return exitFailure;
    }
    return exitSuccess;
}
