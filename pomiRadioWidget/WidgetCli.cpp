#include "WidgetCli.h"

#include "BundleInfo.h"
#include "EntryJson.h"
#include "PomiRadioWidget.h"
#include "RadioTimeline.h"
#include "WidgetCenter.h"
#include "WidgetCommands.h"
#include "WidgetServices.h"
#include "WidgetStationQuery.h"

#include <expected>
#include <ostream>
#include <span>

namespace {

void printUsage(std::ostream& stream)
{
    stream << "usage: pomiRadioWidget                (runs the widget host)\n"
              "       pomiRadioWidget placeholder\n"
              "       pomiRadioWidget snapshot [--station ID] [--preview]\n"
              "       pomiRadioWidget timeline [--station ID]\n"
              "       pomiRadioWidget stations [ID...]\n"
              "       pomiRadioWidget render [--station ID] [--family small|medium]\n"
              "                              [--preview | --placeholder] --png FILE [--scale N]\n"
              "       pomiRadioWidget reload\n"
              "       pomiRadioWidget list\n"
              "       pomiRadioWidget --help | --version\n";
}

struct EntryArguments {
    RadioWidgetSettings configuration;
    bool preview = false;
};

// --station takes the next argument as it stands, whatever it says: an id that names no
// station is what a damaged configuration would hand the provider.
std::expected<EntryArguments, std::string>
parseEntryArguments(std::span<const std::string> arguments, bool allowPreview)
{
    EntryArguments parsed;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (argument == "--station") {
            if (index + 1 == arguments.size()) {
                return std::unexpected("--station needs an id");
            }
            parsed.configuration.selectedStation = WidgetStation(arguments[++index]);
        } else if (argument == "--preview" && allowPreview) {
            parsed.preview = true;
        } else {
            return std::unexpected("unexpected argument \"" + argument + "\"");
        }
    }
    return parsed;
}

int runEntryCommand(const std::string& command, std::span<const std::string> arguments,
                    std::ostream& out, std::ostream& err, const Environment& environment,
                    const Logger& log)
{
    if (command == "placeholder" && !arguments.empty()) {
        return widgetUsageError(err, "placeholder takes no arguments");
    }
    const std::expected<EntryArguments, std::string> parsed =
        parseEntryArguments(arguments, command == "snapshot");
    if (!parsed) {
        return widgetUsageError(err, parsed.error());
    }
    std::shared_ptr<const RadioServices> services = widgetServices(environment, err);
    if (!services) {
        return exitUsage;
    }
    const RadioTimeline provider(std::move(services), log);
    if (command == "placeholder") {
        out << entryJson(provider.placeholder()).dump() << '\n';
    } else if (command == "snapshot") {
        out << entryJson(
                   provider.snapshot(parsed->configuration, {.family = WidgetFamily::systemSmall,
                                                             .isPreview = parsed->preview}))
                   .dump()
            << '\n';
    } else {
        out << timelineJson(provider.timeline(parsed->configuration)).dump() << '\n';
    }
    return exitSuccess;
}

} // namespace

int widgetUsageError(std::ostream& err, const std::string& message)
{
    err << "pomiRadioWidget: " << message << '\n';
    printUsage(err);
    return exitUsage;
}

int runWidgetCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                 const Environment& environment, const Logger& log)
{
    if (arguments.empty()) {
        printUsage(err);
        return exitUsage;
    }
    const std::string& command = arguments.front();
    const std::span<const std::string> rest(arguments.begin() + 1, arguments.end());
    if (command == "placeholder" || command == "snapshot" || command == "timeline") {
        return runEntryCommand(command, rest, out, err, environment, log);
    }
    if (command == "stations") {
        const WidgetStationQuery query(log);
        out << stationsJson(rest.empty() ? query.suggestedEntities() : query.entities(rest)).dump()
            << '\n';
        return exitSuccess;
    }
    if (command == "render") {
        return runRenderCommand(rest, err, environment, log);
    }
    if (command == "reload") {
        if (!rest.empty()) {
            return widgetUsageError(err, "reload takes no arguments");
        }
        LocalWidgetCenter(environment).reloadTimelines(std::string(PomiRadioWidget::kind));
        return exitSuccess;
    }
    if (command == "list") {
        return runListCommand(rest, out, err, environment);
    }
    if (arguments.size() == 1 && command == "--help") {
        printUsage(out);
        return exitSuccess;
    }
    if (arguments.size() == 1 && command == "--version") {
        out << "pomiRadioWidget " << appVersionText() << '\n';
        return exitSuccess;
    }
    return widgetUsageError(err, "unknown command \"" + command + "\"");
}
