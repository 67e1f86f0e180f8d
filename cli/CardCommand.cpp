// SPDX-License-Identifier: MIT
#include "BundleInfo.h"
#include "Commands.h"
#include "OffscreenApplication.h"
#include "PictureScale.h"
#include "ProgramServices.h"
#include "QtText.h"
#include "RadioCard.h"
#include "RadioCardImage.h"
#include "RadioClient.h"

#include <expected>
#include <memory>
#include <ostream>

#include <nlohmann/json.hpp>

namespace {

// Turns a command line into one radio card and shows it as text, as JSON, as a PNG file, or as
// JSON and a PNG together. The options are checked first, so a usage error ends the run before
// anything is fetched. The reading is then either the loading placeholder or the result of a
// fetch, and radioCardContent combines it with the layout options. The text, the JSON and the
// picture all take that one RadioCardContent as input, so the rules of the card stay out of the
// printing code here.
struct CardArguments {
    RadioStation station = RadioStation::jWave;
    bool widget = false;
    bool loading = false;
    bool compact = false;
    std::optional<std::string> version;
    bool appVersion = false;
    bool tinted = false;
    std::optional<std::string> png;
    double scale = 2;
    bool json = false;
};

// Checks the station, then the scale, then the two version options, and returns at the first
// error, so a line with several mistakes gets one message.
std::expected<CardArguments, std::string> parseArguments(const CommandLine::Arguments& arguments)
{
    CardArguments parsed;
    const std::expected<RadioStation, std::string> station = stationOperand(arguments);
    if (!station) {
        return std::unexpected(station.error());
    }
    parsed.station = *station;
    parsed.widget = arguments.has("--widget");
    parsed.loading = arguments.has("--loading");
    parsed.compact = arguments.has("--compact");
    parsed.version = arguments.value("--version");
    parsed.appVersion = arguments.has("--app-version");
    parsed.tinted = arguments.has("--tinted");
    parsed.png = arguments.value("--png");
    parsed.json = arguments.has("--json");
    // The value is checked even when there is no --png to use it, so a bad scale is a usage error
    // either way.
    if (const std::optional<std::string> text = arguments.value("--scale")) {
        const std::expected<double, std::string> scale = pictureScale(*text);
        if (!scale) {
            return std::unexpected(scale.error());
        }
        parsed.scale = *scale;
    }
    // Both options fill the card's single version text, so neither could win without dropping the
    // other.
    if (parsed.version && parsed.appVersion) {
        return std::unexpected("--version and --app-version exclude each other");
    }
    return parsed;
}

// An absent text becomes JSON null, so the key stays in the object; a text that is present but
// empty stays a string.
nlohmann::ordered_json optionalText(const std::optional<QString>& text)
{
    return text ? nlohmann::ordered_json(text->toStdString()) : nlohmann::ordered_json();
}

// ordered_json keeps keys in the order they are first assigned, so moving a line here changes the
// printed output.
nlohmann::ordered_json contentJson(const RadioCardContent& content)
{
    nlohmann::ordered_json json;
    json["station"] = content.stationName.toStdString();
    json["frequency"] = optionalText(content.frequency);
    json["badge"] = content.badgeLabel.toStdString();
    // HexRgb leaves out the alpha channel, and toUpper fixes the case: red 255, green 128, blue 0
    // gives "#FF8000".
    json["dot"] = content.dotColor.name(QColor::HexRgb).toUpper().toStdString();
    json["badgeOnOwnRow"] = content.badgeOnOwnRow;
    // There is no default case, so a new cover value would leave the "cover" key out until it gets
    // a case here.
    switch (content.cover) {
    case RadioCardCover::none:
        json["cover"] = nullptr;
        break;
    case RadioCardCover::image:
        json["cover"] = "image";
        break;
    case RadioCardCover::placeholder:
        json["cover"] = "placeholder";
        break;
    }
    json["title"] = content.title.toStdString();
    json["artist"] = optionalText(content.artist);
    json["aired"] = optionalText(content.aired);
    json["footer"] = optionalText(content.footer);
    json["version"] = optionalText(content.version);
    json["foreground"] = content.foreground == RadioCardForeground::white ? "white" : "primary";
    return json;
}

// The card's rows for a person, one line a row.
void printContent(std::ostream& out, const RadioCardContent& content)
{
    out << content.stationName.toStdString();
    if (content.frequency) {
        out << "  " << content.frequency->toStdString();
    }
    // With name A, frequency B and badge C, this gives "A  B  [C]" on one line, or "A  B" and then
    // "[C]" on the next when the badge has its own row.
    const std::string badge = "[" + content.badgeLabel.toStdString() + "]";
    out << (content.badgeOnOwnRow ? "\n" : "  ") << badge << '\n';
    if (content.cover == RadioCardCover::image) {
        out << "カバー画像 " << content.coverImage.width() << "×" << content.coverImage.height()
            << '\n';
    } else if (content.cover == RadioCardCover::placeholder) {
        out << "カバー画像なし\n";
    }
    out << content.title.toStdString() << '\n';
    // The order in this list is the order of the rows. An absent text takes up no line at all.
    for (const std::optional<QString>& line :
         {content.artist, content.aired, content.footer, content.version}) {
        if (line) {
            out << line->toStdString() << '\n';
        }
    }
}

} // namespace

int runCardCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                   const Environment& environment)
{
    // The error is already an exit code, so it is returned as it stands, with no further message.
    const auto line = CommandLine::readOrAnswer(cardCommandLine(), arguments, out, err);
    if (!line) {
        return line.error();
    }
    const std::expected<CardArguments, std::string> parsed = parseArguments(*line);
    if (!parsed) {
        return CommandLine::reportUsageError(err, cardCommandLine(), parsed.error());
    }
    // With --loading this value is kept, so that path needs neither settings nor a fetch.
    RadioReading reading = RadioReading::loadingPlaceholder();
    if (!parsed->loading) {
        const std::optional<RadioSettings> settings = settingsOrReport(environment, err);
        if (!settings) {
            return exitUsage;
        }
        reading = RadioClient(parsed->station, parsed->widget,
                              programServices("pomi", *settings, environment, err))
                      .fetchReading();
    }

    // Kept at function scope so that it lives until the picture is saved, because Qt's fonts and
    // drawing rely on an application object. The flag says whether the environment sets a Qt
    // platform at all, not which one.
    const OffscreenApplication application(environment("QT_QPA_PLATFORM").has_value());
    std::optional<std::string> version = parsed->version;
    if (parsed->appVersion) {
        version = appVersionText();
    }
    const RadioCardContent content = radioCardContent(
        RadioCard{.reading = std::move(reading),
                  .station = parsed->station,
                  .compact = parsed->compact,
                  .version = std::move(version),
                  .renderingMode = parsed->tinted ? WidgetRenderingMode::accented
                                                  : WidgetRenderingMode::fullColor});

    // --png alone prints nothing on success, --json with --png does both, and neither option gives
    // the rows for a person.
    if (parsed->json) {
        out << contentJson(content).dump() << '\n';
    } else if (!parsed->png) {
        printContent(out, content);
    }
    if (parsed->png) {
        const QImage image = radioCardImage(content, parsed->scale);
        // The format is fixed, so a file named card.jpg still receives PNG data. Any JSON has gone
        // to out by now, so a failed save can follow printed content.
        if (!image.save(qText(*parsed->png), "PNG")) {
            err << "pomi: cannot write " << *parsed->png << '\n';
            return exitFailure;
        }
    }
    return exitSuccess;
}
