// SPDX-License-Identifier: MIT
#include "WidgetCli.h"

#include "BundleInfo.h"
#include "EntryJson.h"
#include "PomiRadioWidget.h"
#include "RadioTimeline.h"
#include "WidgetCenter.h"
#include "WidgetCommands.h"
#include "WidgetServices.h"
#include "WidgetStationQuery.h"

#include <array>
#include <expected>
#include <ostream>
#include <span>

namespace {

// Runs the widget program's commands and prints entries, timelines and stations as single lines of
// JSON. runWidgetCli picks the command from the first argument and hands on the remaining ones.
// Placeholder, snapshot and timeline share runEntryCommand, which sets up the services and a
// provider; stations and reload are handled in place, and render and list have functions of their
// own. The Command constants describe each command both to the parser and to the usage errors.
constexpr std::array programOptions{
    CommandLine::versionOption,
};

const CommandLine::Command program{
    .program = "pomiRadioWidget",
    .name = {},
    .operands = {},
    .summary = "The desktop widget of the radio: without arguments it runs the widget host for "
               "this session; its commands need neither a display nor a running host.",
    .options = programOptions,
    .notes = "ID is a station id as a widget's configuration holds it: jWave, tokyoFM or "
             "interFM; any other id shows J-WAVE. Exit status: 0 success, 1 a picture that "
             "cannot be written or a widget store that cannot be opened, 2 a usage or "
             "configuration error.",
};

constexpr std::array stationOption{
    CommandLine::Option{"--station", "ID", "the configured station (J-WAVE without one)"},
};

// Copies the element of stationOption, so that both commands describe --station in the same words.
constexpr std::array snapshotOptions{
    stationOption[0],
    CommandLine::Option{"--preview", "", "the gallery's preview, which fetches nothing"},
};

const CommandLine::Command placeholderCommand{
    .program = "pomiRadioWidget",
    .name = "placeholder",
    .operands = {},
    .summary = "Print the entry a widget shows before its first timeline, as one line of JSON.",
    .options = {},
};

const CommandLine::Command snapshotCommand{
    .program = "pomiRadioWidget",
    .name = "snapshot",
    .operands = {},
    .summary = "Print the entry of a small widget's snapshot as one line of JSON.",
    .options = snapshotOptions,
};

const CommandLine::Command timelineCommand{
    .program = "pomiRadioWidget",
    .name = "timeline",
    .operands = {},
    .summary = "Print a widget's timeline (its entries and when it reloads) as one line of JSON.",
    .options = stationOption,
};

const CommandLine::Command stationsCommand{
    .program = "pomiRadioWidget",
    .name = "stations",
    .operands = "[ID]...",
    .summary = "List the editor's stations, or those the ids name, as one line of JSON.",
    .options = {},
    .maximumOperands = CommandLine::anyNumber,
};

const CommandLine::Command reloadCommand{
    .program = "pomiRadioWidget",
    .name = "reload",
    .operands = {},
    .summary = "Ask a running widget host for new timelines; quiet without one.",
    .options = {},
};

// Lists the commands for usage errors and program-level options; it does not dispatch. A new
// command needs a place here, with the count in the type raised, and a branch in runWidgetCli. The
// render and list descriptions are fetched by call, so nothing here depends on when another file's
// constants are initialised.
std::array<CommandLine::Command, 7> commands()
{
    return {placeholderCommand,  snapshotCommand, timelineCommand,  stationsCommand,
            renderCommandLine(), reloadCommand,   listCommandLine()};
}

// Returns the exit code, so that a caller can report and return in one statement.
int programUsageError(std::ostream& err, std::string_view message)
{
    err << CommandLine::programUsageError(program, commands(), message);
    return exitUsage;
}

struct EntryArguments {
    RadioWidgetSettings configuration;
    bool preview = false;
};

// --station takes its value as it stands, whatever it says: an id that names no station is
// what a damaged configuration would hand the provider.
EntryArguments entryArguments(const CommandLine::Arguments& arguments)
{
    // Shared by three commands that do not all offer both options. What is absent keeps its
    // default, so a timeline runs with preview false and, without --station, with no selected
    // station.
    EntryArguments parsed;
    if (const std::optional<std::string> station = arguments.value("--station")) {
        parsed.configuration.selectedStation = WidgetStation(*station);
    }
    parsed.preview = arguments.has("--preview");
    return parsed;
}

// Chooses the output by the command's name. The last branch takes whatever is neither placeholder
// nor snapshot as a timeline, so another command added to the loop in runWidgetCli would print a
// timeline unless it gets its own branch here.
int runEntryCommand(const CommandLine::Command& command, std::span<const std::string> arguments,
                    std::ostream& out, std::ostream& err, const Environment& environment,
                    const Logger& log)
{
    const auto line = CommandLine::readOrAnswer(command, arguments, out, err);
    if (!line) {
        return line.error();
    }
    const EntryArguments parsed = entryArguments(*line);
    // The placeholder needs the services too: its date comes from their clock, and RadioTimeline
    // throws without them.
    std::shared_ptr<const RadioServices> services = widgetServices(environment, err);
    if (!services) {
        return exitUsage;
    }
    const RadioTimeline provider(std::move(services), log);
    if (command.name == placeholderCommand.name) {
        out << entryJson(provider.placeholder()).dump() << '\n';
    } else if (command.name == snapshotCommand.name) {
        out << entryJson(
                   provider.snapshot(parsed.configuration, {.family = WidgetFamily::systemSmall,
                                                            .isPreview = parsed.preview}))
                   .dump()
            << '\n';
    } else {
        // The overload without a reply function waits for the worker, so the timeline is complete
        // before it is printed. No stop token is passed, so this request never gives up its
        // reading.
        out << timelineJson(provider.timeline(parsed.configuration)).dump() << '\n';
    }
    return exitSuccess;
}

} // namespace

int runWidgetCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                 const Environment& environment, const Logger& log)
{
    // Has to come first: front() and begin() + 1 below are undefined on an empty vector.
    if (arguments.empty()) {
        return programUsageError(err, "no command given");
    }
    const std::string& command = arguments.front();
    // A view into arguments, not a copy: "snapshot --preview" leaves just "--preview", and a
    // command alone leaves an empty span.
    const std::span<const std::string> rest(arguments.begin() + 1, arguments.end());
    // An option in the command's place belongs to the program itself, so the whole line is passed
    // on, not rest.
    if (command.starts_with("--")) {
        return CommandLine::answerProgramLine(program, commands(), arguments,
                                              "pomiRadioWidget " + appVersionText(), out, err);
    }
    for (const CommandLine::Command* entry :
         {&placeholderCommand, &snapshotCommand, &timelineCommand}) {
        // Names are compared exactly, so "Snapshot" matches nothing and ends as an unknown
        // command.
        if (command == entry->name) {
            return runEntryCommand(*entry, rest, out, err, environment, log);
        }
    }
    if (command == stationsCommand.name) {
        const auto line = CommandLine::readOrAnswer(stationsCommand, rest, out, err);
        if (!line) {
            return line.error();
        }
        // Made without widgetServices, so an unusable host setting does not keep this command from
        // answering.
        const WidgetStationQuery query(log);
        // No ids means the list the editor suggests; otherwise the ids are looked up as they were
        // typed.
        out << stationsJson(line->operands.empty() ? query.suggestedEntities()
                                                   : query.entities(line->operands))
                   .dump()
            << '\n';
        return exitSuccess;
    }
    // The literal has to match the name in renderCommandLine(), or the usage text would offer a
    // command that is not found here.
    if (command == "render") {
        return runRenderCommand(rest, out, err, environment, log);
    }
    if (command == reloadCommand.name) {
        const auto line = CommandLine::readOrAnswer(reloadCommand, rest, out, err);
        if (!line) {
            return line.error();
        }
        // The call reports nothing back here, so the exit code is 0 with or without a running
        // host.
        LocalWidgetCenter(environment).reloadTimelines(std::string(PomiRadioWidget::kind));
        return exitSuccess;
    }
    if (command == "list") {
        return runListCommand(rest, out, err, environment);
    }
    return programUsageError(err, "unknown command \"" + command + "\"");
}
