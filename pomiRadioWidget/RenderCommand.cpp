// SPDX-License-Identifier: MIT
#include "OffscreenApplication.h"
#include "PictureScale.h"
#include "PomiRadioWidget.h"
#include "QtText.h"
#include "RadioTimeline.h"
#include "WidgetCommands.h"
#include "WidgetFrame.h"
#include "WidgetServices.h"

#include <array>
#include <expected>
#include <memory>
#include <ostream>

#include <QImage>

namespace {

// Draws one widget entry into a PNG file without a running host. The command line becomes
// RenderArguments, then the services, the offscreen application and the provider are set up in
// that order. The entry comes from the placeholder, the snapshot or a full timeline and is drawn
// through the widget's declaration.
struct RenderArguments {
    RadioWidgetSettings configuration;
    WidgetFamily family = WidgetFamily::systemSmall;
    bool preview = false;
    bool placeholder = false;
    // Empty until parseArguments fills it, which refuses a command line without --png.
    std::string png;
    // At 2, a side of 100 points becomes 200 pixels.
    double scale = 2;
};

constexpr std::array options{
    CommandLine::Option{"--station", "ID", "the configured station (J-WAVE without one)"},
    CommandLine::Option{"--family", "FAMILY", "small (the default) or medium"},
    CommandLine::Option{"--preview", "", "the gallery's preview instead of a timeline's entry"},
    CommandLine::Option{"--placeholder", "", "the placeholder instead of a timeline's entry"},
    CommandLine::Option{"--png", "FILE", "the picture to write"},
    CommandLine::Option{"--scale", "N", "device pixels per point (default 2)"},
};

// Stops at the first error, in the order family, scale, conflicting modes, missing file. A station
// is not refused here: an unknown id passes through and is drawn as J-WAVE by resolvedStation.
std::expected<RenderArguments, std::string> parseArguments(const CommandLine::Arguments& arguments)
{
    RenderArguments parsed;
    if (const std::optional<std::string> station = arguments.value("--station")) {
        parsed.configuration.selectedStation = WidgetStation(*station);
    }
    if (const std::optional<std::string> name = arguments.value("--family")) {
        const std::optional<WidgetFamily> family = familyFromName(*name);
        if (!family) {
            return std::unexpected("--family is small or medium, not \"" + *name + "\"");
        }
        parsed.family = *family;
    }
    if (const std::optional<std::string> text = arguments.value("--scale")) {
        const std::expected<double, std::string> scale = pictureScale(*text);
        if (!scale) {
            return std::unexpected(scale.error());
        }
        parsed.scale = *scale;
    }
    parsed.preview = arguments.has("--preview");
    parsed.placeholder = arguments.has("--placeholder");
    // Without this check --preview would be dropped silently, as runRenderCommand looks at the
    // placeholder flag first.
    if (parsed.preview && parsed.placeholder) {
        return std::unexpected("--preview and --placeholder exclude each other");
    }
    const std::optional<std::string> png = arguments.value("--png");
    if (!png) {
        return std::unexpected("render needs --png FILE");
    }
    parsed.png = *png;
    return parsed;
}

} // namespace

const CommandLine::Command& renderCommandLine()
{
    // Static because callers get a reference, which has to outlive the call.
    static const CommandLine::Command command{
        .program = "pomiRadioWidget",
        .name = "render",
        .operands = {},
        .summary = "Draw a widget as the host does, after a timeline, into a PNG file.",
        .options = options,
    };
    return command;
}

int runRenderCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                     const Environment& environment, const Logger& log)
{
    // The error is already the exit code, so it is returned as it is.
    const auto line = CommandLine::readOrAnswer(renderCommandLine(), arguments, out, err);
    if (!line) {
        return line.error();
    }
    const std::expected<RenderArguments, std::string> parsed = parseArguments(*line);
    if (!parsed) {
        return CommandLine::reportUsageError(err, renderCommandLine(), parsed.error());
    }
    // Set up before the application object, so that a configuration error ends the command without
    // starting Qt.
    std::shared_ptr<const RadioServices> services = widgetServices(environment, err);
    if (!services) {
        return exitUsage;
    }
    // A widget is drawn off screen whatever the user's platform: the picture is the host's.
    const OffscreenApplication application(false);

    const RadioTimeline provider(services, log);
    const TimelineContext context{.family = parsed->family, .isPreview = parsed->preview};
    RadioEntry entry;
    if (parsed->placeholder) {
        entry = provider.placeholder(context);
    } else if (parsed->preview) {
        // With isPreview set this is the sample reading on the configured station; the cache is
        // not read.
        entry = provider.snapshot(parsed->configuration, context);
    } else {
        // Waits for the reading. Taking the front is valid because RadioTimeline replies with
        // exactly one entry.
        entry = provider.timeline(parsed->configuration, context).entries.front();
    }
    const WidgetDeclaration declaration = PomiRadioWidget::declaration(services, log);
    // Qt widgets need a live application object, so drawing has to stay within the lifetime of
    // application.
    const QImage image =
        renderWidget(declaration, WidgetEntry(std::move(entry)), parsed->family, parsed->scale);
    // The format is given outright, so a file named card.jpg still holds a PNG.
    if (!image.save(qText(parsed->png), "PNG")) {
        err << "pomiRadioWidget: cannot write " << parsed->png << '\n';
        return exitFailure;
    }
    return exitSuccess;
}
