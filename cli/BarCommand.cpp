// SPDX-License-Identifier: MIT
#include "Commands.h"
#include "FollowControl.h"
#include "ProgramServices.h"
#include "RadioClient.h"
#include "RefreshSchedule.h"
#include "TerminalText.h"
#include "TextLimits.h"

#include <array>
#include <charconv>
#include <expected>
#include <ostream>

#include <nlohmann/json.hpp>

namespace {

// Prints what a station is playing as one line for a status bar, once or again at each change.
// Arguments are parsed into a struct first, and a reading then passes through the text, the cut to
// the width and the escaping of the chosen format. Without --follow one reading is fetched and
// printed. With it, a loop fetches, prints a line that differs from the last one, and sleeps for a
// time that depends on the failures so far, until a stop is requested, the sleep says to end or
// the output fails.
enum class BarFormat { plain, waybar, polybar };

struct BarArguments {
    RadioStation station = RadioStation::jWave;
    BarFormat format = BarFormat::plain;
    std::int32_t width = 40;
    bool follow = false;
};

constexpr std::array options{
    CommandLine::Option{"--follow", "", "keep running and print a line whenever it changes"},
    CommandLine::Option{"--format", "FORMAT",
                        "waybar (its custom module's JSON), polybar or plain"},
    CommandLine::Option{"--width", "N", "cut the text to N characters (default 40)"},
};

// Starts from the struct's defaults and overwrites only what was given; the first bad value ends
// the parsing with its message.
std::expected<BarArguments, std::string> parseArguments(const CommandLine::Arguments& arguments)
{
    BarArguments parsed;
    const std::expected<RadioStation, std::string> station = stationOperand(arguments);
    if (!station) {
        return std::unexpected(station.error());
    }
    parsed.station = *station;
    parsed.follow = arguments.has("--follow");
    if (const std::optional<std::string> format = arguments.value("--format")) {
        if (*format == "plain") {
            parsed.format = BarFormat::plain;
        } else if (*format == "waybar") {
            parsed.format = BarFormat::waybar;
        } else if (*format == "polybar") {
            parsed.format = BarFormat::polybar;
        } else {
            return std::unexpected("--format is waybar, polybar or plain, not \"" + *format + "\"");
        }
    }
    if (const std::optional<std::string> text = arguments.value("--width")) {
        const auto [end, error] =
            std::from_chars(text->data(), text->data() + text->size(), parsed.width);
        // The whole text has to be a number: "40px" stops at the "p" and is refused, as is an
        // empty text. "0" and "-5" are read but fall below the range, and a number too large for
        // 32 bits comes back as an error.
        if (error != std::errc() || end != text->data() + text->size() || parsed.width < 1 ||
            parsed.width > 1000) {
            return std::unexpected("--width takes a number of characters from 1 to 1000, not \"" +
                                   *text + "\"");
        }
    }
    return parsed;
}

// Waybar reads its text and tooltip as Pango markup.
std::string markupEscaped(std::string_view text)
{
    // Works byte by byte, which leaves UTF-8 intact because the three escaped characters never
    // occur inside a longer sequence. "R&B <live>" becomes "R&amp;B &lt;live&gt;".
    std::string escaped;
    for (const char character : text) {
        switch (character) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            escaped += character;
        }
    }
    return escaped;
}

// Polybar 3.6 reads every "%{" as the start of a formatting tag and has no escape for it; a
// lone "%" is plain text ("%%" shows as two). So a "%" that a "{" follows, or that ends the
// text (and so meets whatever the bar's format puts after it), is followed by "%{O0}", a move
// of no pixels, which ends the text run before the "{".
std::string polybarEscaped(std::string_view text)
{
    std::string escaped;
    for (std::size_t index = 0; index < text.size(); ++index) {
        escaped += text[index];
        // "100%" becomes "100%%{O0}" and "%{x" becomes "%%{O0}{x", while "50% off" stays as it is.
        // The end of the text is tested first, so the next character is read only where there is
        // one.
        if (text[index] == '%' && (index + 1 == text.size() || text[index + 1] == '{')) {
            escaped += "%{O0}";
        }
    }
    return escaped;
}

// "Title / Artist" cut to the width, or the status label when there is no song.
std::string barText(const RadioReading& reading, std::int32_t width)
{
    if (!reading.track) {
        return std::string(statusLabel(reading.status));
    }
    // The text goes through terminalText before it is cut, so the width applies to what is left to
    // print. The status label above is returned whole, whatever the width.
    return truncatedText(terminalText(reading.track->title + " / " + reading.track->artist), width);
}

// Gives the station and status on the first line, three more lines when there is a track, and a
// last one when the reading has a detail. The width does not apply here.
std::string tooltip(RadioStation station, const RadioReading& reading)
{
    std::string lines = std::string(displayName(station)) + " " + std::string(frequency(station)) +
                        " · " + std::string(statusLabel(reading.status));
    if (reading.track) {
        lines += "\n" + terminalText(reading.track->title) + "\n" +
                 terminalText(reading.track->artist) + "\n" + terminalText(reading.track->airedAt) +
                 " 放送 (JST)";
    }
    if (reading.detail) {
        lines += "\n" + terminalText(*reading.detail);
    }
    return lines;
}

std::string barLine(const BarArguments& arguments, const RadioReading& reading)
{
    // Cut before it is escaped, so an "&" counts as one character and not as the five of "&amp;",
    // and no escape is cut in half.
    const std::string text = barText(reading, arguments.width);
    switch (arguments.format) {
    case BarFormat::waybar:
        // An indent of -1 keeps the object on one line, and line breaks in the tooltip are written
        // as \n inside the string. Japanese text stays as UTF-8, and invalid bytes are replaced,
        // where the default handler would throw.
        return nlohmann::ordered_json{
            {"text", markupEscaped(text)},
            {"tooltip", markupEscaped(tooltip(arguments.station, reading))},
            {"class", statusName(reading.status)},
            {"alt", rawValue(arguments.station)}}
            .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    case BarFormat::polybar:
        return polybarEscaped(text);
    case BarFormat::plain:
        break;
    }
    return text;
}

} // namespace

const CommandLine::Command& barCommandLine()
{
    // Static because callers get a reference to it.
    static const CommandLine::Command command{
        .program = "pomi",
        .name = "bar",
        .operands = "[STATION]",
        .summary = "Print one line for a status bar: title / artist, or the status when there is "
                   "no song.",
        .options = options,
        .maximumOperands = 1,
    };
    return command;
}

int runBarCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                  const Environment& environment, FollowControl* follow)
{
    const auto line = CommandLine::readOrAnswer(barCommandLine(), arguments, out, err);
    if (!line) {
        // The error is the exit code to return, the answer having been written already.
        return line.error();
    }
    const std::expected<BarArguments, std::string> parsed = parseArguments(*line);
    if (!parsed) {
        return CommandLine::reportUsageError(err, barCommandLine(), parsed.error());
    }
    const std::optional<RadioSettings> settings = settingsOrReport(environment, err);
    if (!settings) {
        return exitUsage;
    }
    // Taken before anything starts a thread, so that the signals it handles reach it only.
    std::unique_ptr<FollowControl> processControl;
    // A control passed in by the caller is used as it is. One made here is owned by this function
    // and lives until it returns, which the plain pointer relies on.
    if (parsed->follow && follow == nullptr) {
        processControl = processFollowControl();
        follow = processControl.get();
    }
    const RadioClient client(parsed->station, false,
                             programServices("pomi", *settings, environment, err));
    // Past this branch the command follows, so the control is no longer null.
    if (!parsed->follow) {
        // A failed write is reported, and fails the command, where every command's output is.
        out << barLine(*parsed, client.fetchReading()) << std::endl;
        return exitSuccess;
    }

    std::int64_t failures = 0;
    std::optional<std::string> shown;
    const std::stop_token stop = follow->stopToken();
    while (!stop.stop_requested()) {
        const RadioReading reading = client.fetchReading(stop);
        // A stop that came during the fetch discards its reading, so an interrupted fetch prints
        // nothing.
        if (stop.stop_requested()) {
            break;
        }
        failures = RefreshSchedule::failuresAfter(failures, reading.status);
        std::string line = barLine(*parsed, reading);
        // An empty optional equals no string, so the first line is always printed. The finished
        // lines are compared: a change that shows only in the tooltip prints again for waybar but
        // not for plain or polybar.
        if (line != shown) {
            // The flush matters, as a line left in the buffer of a pipe would not reach the bar
            // until much later.
            out << line << std::endl;
            // The bar that read this has gone; nobody is left to tell.
            if (!out) {
                break;
            }
            shown = std::move(line);
        }
        // False ends the loop without another fetch, and the command still counts as successful.
        if (!follow->sleep(RefreshSchedule::loopDelay(failures))) {
            break;
        }
    }
    return exitSuccess;
}
