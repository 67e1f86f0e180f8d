// SPDX-License-Identifier: MIT
#include "Commands.h"
#include "JsonOutput.h"
#include "SongHistory.h"
#include "TerminalText.h"
#include "TimeText.h"

#include <array>
#include <charconv>
#include <expected>
#include <ostream>

namespace {

// Lists the recorded song plays that match the given filters, as lines for a person, a JSON array
// or CSV. The arguments become one SongHistoryQuery and a format; the history at its default path
// is then opened and queried, and the plays are printed in the order the query returns them. A
// usage error is reported before the history is opened. A history that cannot be opened or
// queried, or an output that cannot be written, ends in exitFailure.
enum class HistoryFormat { person, json, csv };

struct HistoryArguments {
    SongHistoryQuery query;
    HistoryFormat format = HistoryFormat::person;
};

// A person reading a terminal wants the recent plays; exports get everything unless asked.
constexpr std::size_t defaultPersonLimit = 50;

// The help for --limit spells out the 50 of defaultPersonLimit, so the two must change together.
constexpr std::array options{
    CommandLine::Option{"--since", "WHEN",
                        "plays since a date (2026-12-01), a local time "
                        "(2026-12-01T18:30) or an age (90m, 12h, 7d)"},
    CommandLine::Option{"--search", "TEXT",
                        "plays whose title or artist holds TEXT, in any case "
                        "and width"},
    CommandLine::Option{"--limit", "N", "the N newest plays (a person sees 50 unless told)"},
    CommandLine::Option{"--json", "", "every match as one JSON array, in UTC"},
    CommandLine::Option{"--csv", "", "every match as CSV with a header row, in UTC"},
};

// The current time is passed in so that an age is counted from one fixed moment: with now at
// 18:00, "90m" means since 16:30.
std::expected<HistoryArguments, std::string> parseArguments(const CommandLine::Arguments& arguments,
                                                            RadioTime now)
{
    HistoryArguments parsed;
    if (arguments.has("--json") && arguments.has("--csv")) {
        return std::unexpected("--json and --csv go alone");
    }
    if (arguments.has("--json")) {
        parsed.format = HistoryFormat::json;
    } else if (arguments.has("--csv")) {
        parsed.format = HistoryFormat::csv;
    }
    if (const std::optional<std::string> text = arguments.value("--since")) {
        const std::optional<RadioTime> since = parseSince(*text, now);
        if (!since) {
            return std::unexpected("--since takes a date (2026-12-01), a local time "
                                   "(2026-12-01T18:30) or an age (90m, 12h, 7d), not \"" +
                                   *text + "\"");
        }
        parsed.query.since = since;
    }
    parsed.query.search = arguments.value("--search").value_or("");
    if (const std::optional<std::string> text = arguments.value("--limit")) {
        std::size_t limit = 0;
        const char* end = text->data() + text->size();
        // from_chars skips no spaces and takes no sign for an unsigned type, so " 5" and "-1"
        // fail. "50x" parses as 50 but stops before the end, a number too large for size_t reports
        // an error, and 0 is refused separately.
        const auto [stop, error] = std::from_chars(text->data(), end, limit);
        if (error != std::errc() || stop != end || limit == 0) {
            return std::unexpected("--limit takes a whole number of at least 1, not \"" + *text +
                                   "\"");
        }
        parsed.query.limit = limit;
    }
    // Without an operand stationOperand would answer J-WAVE, but here that case has to mean every
    // station, so it is called only when a name was given.
    if (!arguments.operands.empty()) {
        const std::expected<RadioStation, std::string> station = stationOperand(arguments);
        if (!station) {
            return std::unexpected(station.error());
        }
        parsed.query.station = *station;
    }
    // This comes last because it depends on both the format and --limit. A limit that was asked
    // for is kept, and JSON or CSV without one stays unlimited.
    if (!parsed.query.limit && parsed.format == HistoryFormat::person) {
        parsed.query.limit = defaultPersonLimit;
    }
    return parsed;
}

// A play without artwork gets a null, so the key is present in each object. airedAt is the text as
// stored, while the two seen times are formatted in UTC.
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
    // For example, say "hi" becomes "say ""hi""", with the outer quotes added around the whole
    // field.
    std::string quoted = "\"";
    for (const char character : text) {
        quoted += character;
        if (character == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

// Lines end in CRLF, as RFC 4180 has it. A missing artwork URL becomes an empty field, so the
// later columns stay under their headers.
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
    // Only this format passes the stored texts through terminalText; the CSV export keeps their
    // characters, adding quotes where needed.
    for (const SongPlay& play : plays) {
        out << localMinute(play.firstSeen) << "  " << displayName(play.station) << "  "
            << terminalText(play.airedAt) << " 放送  " << terminalText(play.title) << " / "
            << terminalText(play.artist) << '\n';
    }
}

} // namespace

const CommandLine::Command& historyCommandLine()
{
    static const CommandLine::Command command{
        .program = "pomi",
        .name = "history",
        .operands = "[STATION]",
        .summary = "List the songs heard on air, newest first, from every station or the one "
                   "named.",
        .options = options,
        .maximumOperands = 1,
    };
    return command;
}

int runHistoryCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                      const Environment& environment)
{
    const RadioTime now = std::chrono::system_clock::now();
    const auto line = CommandLine::readOrAnswer(historyCommandLine(), arguments, out, err);
    if (!line) {
        return line.error();
    }
    const std::expected<HistoryArguments, std::string> parsed = parseArguments(*line, now);
    if (!parsed) {
        return CommandLine::reportUsageError(err, historyCommandLine(), parsed.error());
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
        // Starting from an explicit array makes a search without matches print [] and not null.
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const SongPlay& play : *plays) {
            list.push_back(playJson(play));
        }
        // The -1 keeps the array on one line, and false leaves Japanese text readable instead of
        // escaping it. With replace, a stored text that is not valid UTF-8 gets a replacement
        // character, where the default handler would throw.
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
    // Small outputs may still sit in the buffer, so a write error can show up only after this
    // flush. runCli flushes again later and leaves the exitFailure from here unchanged.
    out.flush();
    if (!out) {
        err << "pomi: cannot write the history\n";
        return exitFailure;
    }
    return exitSuccess;
}
