#include "PictureScale.h"
#include "PomiRadioWidget.h"
#include "QtText.h"
#include "RadioTimeline.h"
#include "WidgetCommands.h"
#include "WidgetFrame.h"
#include "WidgetServices.h"

#include <expected>
#include <memory>
#include <ostream>

#include <QApplication>
#include <QImage>

namespace {

struct RenderArguments {
    RadioWidgetSettings configuration;
    WidgetFamily family = WidgetFamily::systemSmall;
    bool preview = false;
    bool placeholder = false;
    std::string png;
    double scale = 2;
};

std::expected<RenderArguments, std::string> parseArguments(std::span<const std::string> arguments)
{
    RenderArguments parsed;
    bool havePng = false;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        const bool takesValue = argument == "--station" || argument == "--family" ||
                                argument == "--png" || argument == "--scale";
        if (takesValue && index + 1 == arguments.size()) {
            return std::unexpected(argument + " needs a value");
        }
        if (argument == "--station") {
            parsed.configuration.selectedStation = WidgetStation(arguments[++index]);
        } else if (argument == "--family") {
            const std::optional<WidgetFamily> family = familyFromName(arguments[++index]);
            if (!family) {
                return std::unexpected("--family is small or medium, not \"" + arguments[index] +
                                       "\"");
            }
            parsed.family = *family;
        } else if (argument == "--png") {
            parsed.png = arguments[++index];
            havePng = true;
        } else if (argument == "--scale") {
            const std::expected<double, std::string> scale = pictureScale(arguments[++index]);
            if (!scale) {
                return std::unexpected(scale.error());
            }
            parsed.scale = *scale;
        } else if (argument == "--preview") {
            parsed.preview = true;
        } else if (argument == "--placeholder") {
            parsed.placeholder = true;
        } else {
            return std::unexpected("unexpected argument \"" + argument + "\"");
        }
    }
    if (parsed.preview && parsed.placeholder) {
        return std::unexpected("--preview and --placeholder exclude each other");
    }
    if (!havePng) {
        return std::unexpected("render needs --png FILE");
    }
    return parsed;
}

} // namespace

int runRenderCommand(std::span<const std::string> arguments, std::ostream& err,
                     const Environment& environment, const Logger& log)
{
    const std::expected<RenderArguments, std::string> parsed = parseArguments(arguments);
    if (!parsed) {
        return widgetUsageError(err, parsed.error());
    }
    std::shared_ptr<const RadioServices> services = widgetServices(environment, err);
    if (!services) {
        return exitUsage;
    }
    // Drawing needs an application but no display: a command draws off screen.
    std::unique_ptr<QApplication> application;
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 3;
        static char name[] = "pomiRadioWidget";
        static char platformOption[] = "-platform";
        static char platform[] = "offscreen";
        static char* argv[] = {name, platformOption, platform, nullptr};
        application = std::make_unique<QApplication>(argc, argv);
    }

    const RadioTimeline provider(services, log);
    const TimelineContext context{.family = parsed->family, .isPreview = parsed->preview};
    RadioEntry entry;
    if (parsed->placeholder) {
        entry = provider.placeholder(context);
    } else if (parsed->preview) {
        entry = provider.snapshot(parsed->configuration, context);
    } else {
        entry = provider.timeline(parsed->configuration, context).entries.front();
    }
    const WidgetDeclaration declaration = PomiRadioWidget::declaration(services, log);
    const QImage image =
        renderWidget(declaration, WidgetEntry(std::move(entry)), parsed->family, parsed->scale);
    if (!image.save(qText(parsed->png), "PNG")) {
        err << "pomiRadioWidget: cannot write " << parsed->png << '\n';
        return exitFailure;
    }
    return exitSuccess;
}
