#include "BundleInfo.h"
#include "Commands.h"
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

#include <QGuiApplication>

namespace {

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

std::expected<CardArguments, std::string> parseArguments(std::span<const std::string> arguments)
{
    CardArguments parsed;
    bool haveStation = false;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        const auto value = [&]() -> std::optional<std::string> {
            if (index + 1 == arguments.size()) {
                return std::nullopt;
            }
            return arguments[++index];
        };
        if (argument == "--widget") {
            parsed.widget = true;
        } else if (argument == "--loading") {
            parsed.loading = true;
        } else if (argument == "--compact") {
            parsed.compact = true;
        } else if (argument == "--app-version") {
            parsed.appVersion = true;
        } else if (argument == "--tinted") {
            parsed.tinted = true;
        } else if (argument == "--json") {
            parsed.json = true;
        } else if (argument == "--version") {
            parsed.version = value();
            if (!parsed.version) {
                return std::unexpected("--version needs a text");
            }
        } else if (argument == "--png") {
            parsed.png = value();
            if (!parsed.png) {
                return std::unexpected("--png needs a file");
            }
        } else if (argument == "--scale") {
            const std::optional<std::string> text = value();
            if (!text) {
                return std::unexpected("--scale needs a number");
            }
            const std::expected<double, std::string> scale = pictureScale(*text);
            if (!scale) {
                return std::unexpected(scale.error());
            }
            parsed.scale = *scale;
        } else if (argument.starts_with("-")) {
            return std::unexpected("unknown option \"" + argument + "\"");
        } else if (const std::optional<std::string> error =
                       readStationOperand(argument, "card", haveStation, parsed.station)) {
            return std::unexpected(*error);
        }
    }
    if (parsed.version && parsed.appVersion) {
        return std::unexpected("--version and --app-version exclude each other");
    }
    return parsed;
}

// Drawing text needs a GUI application, but no window: unless the user names a Qt platform, the
// card is drawn off screen, so the command works in a terminal, over ssh and in CI alike, and a
// display that is set but gone cannot abort it.
std::unique_ptr<QGuiApplication> guiApplication(const Environment& environment)
{
    if (QCoreApplication::instance() != nullptr) {
        return nullptr;
    }
    if (!environment("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static int argc = 1;
    static char name[] = "pomi";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

nlohmann::ordered_json optionalText(const std::optional<QString>& text)
{
    return text ? nlohmann::ordered_json(text->toStdString()) : nlohmann::ordered_json();
}

nlohmann::ordered_json contentJson(const RadioCardContent& content)
{
    nlohmann::ordered_json json;
    json["station"] = content.stationName.toStdString();
    json["frequency"] = optionalText(content.frequency);
    json["badge"] = content.badgeLabel.toStdString();
    json["dot"] = content.dotColor.name(QColor::HexRgb).toUpper().toStdString();
    json["badgeOnOwnRow"] = content.badgeOnOwnRow;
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
    const std::string badge = "[" + content.badgeLabel.toStdString() + "]";
    out << (content.badgeOnOwnRow ? "\n" : "  ") << badge << '\n';
    if (content.cover == RadioCardCover::image) {
        out << "カバー画像 " << content.coverImage.width() << "×" << content.coverImage.height()
            << '\n';
    } else if (content.cover == RadioCardCover::placeholder) {
        out << "カバー画像なし\n";
    }
    out << content.title.toStdString() << '\n';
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
    const std::expected<CardArguments, std::string> parsed = parseArguments(arguments);
    if (!parsed) {
        return usageError(err, parsed.error());
    }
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

    const std::unique_ptr<QGuiApplication> application = guiApplication(environment);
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

    if (parsed->json) {
        out << contentJson(content).dump() << '\n';
    } else if (!parsed->png) {
        printContent(out, content);
    }
    if (parsed->png) {
        const QImage image = radioCardImage(content, parsed->scale);
        if (!image.save(qText(*parsed->png), "PNG")) {
            err << "pomi: cannot write " << *parsed->png << '\n';
            return exitFailure;
        }
    }
    return exitSuccess;
}
