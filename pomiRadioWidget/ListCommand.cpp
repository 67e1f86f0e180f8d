// SPDX-License-Identifier: MIT
#include "BundleInfo.h"
#include "PomiRadioWidget.h"
#include "SqliteWidgetStore.h"
#include "WidgetCommands.h"
#include "WidgetServices.h"

#include <filesystem>
#include <ostream>

#include <nlohmann/json.hpp>

// Describes and runs the command that prints the placed widgets of this program's kind. Arguments
// are read first, then the store is located, opened and loaded, and each matching widget becomes
// one line on out. An absent store is a success with no output, while one that cannot be opened is
// a failure reported on err.
const CommandLine::Command& listCommandLine()
{
    // Static, so that the returned reference stays valid after the call.
    static const CommandLine::Command command{
        .program = "pomiRadioWidget",
        .name = "list",
        .operands = {},
        .summary = "Print each placed widget (id, family, station id or null, x, y) as a line of "
                   "JSON.",
        .options = {},
    };
    return command;
}

int runListCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                   const Environment& environment)
{
    const auto line = CommandLine::readOrAnswer(listCommandLine(), arguments, out, err);
    if (!line) {
        // The error is the exit status itself, as readOrAnswer had both streams to answer on.
        return line.error();
    }
    const std::filesystem::path path =
        SqliteWidgetStore::pathForProgram(widgetStoreName, environment);
    // Looking must not create the host's store: no store, no widgets.
    std::error_code ignored;
    // The error_code overload keeps a failed lookup from throwing.
    if (!std::filesystem::exists(path, ignored)) {
        return exitSuccess;
    }
    auto store = SqliteWidgetStore::open(
        path, Logger(std::string(widgetIdentifier), "WidgetHost", systemLogSink(environment)));
    if (!store) {
        err << "pomiRadioWidget: " << store.error() << '\n';
        return exitFailure;
    }
    for (const PlacedWidget& widget : (*store)->load()) {
        // The store can hold widgets of other kinds, which are left out.
        if (widget.kind != PomiRadioWidget::kind) {
            continue;
        }
        nlohmann::ordered_json line{{"id", widget.id},
                                    {"family", familyName(widget.family)},
                                    {"station", nullptr},
                                    {"x", widget.position.x()},
                                    {"y", widget.position.y()}};
        // Without a chosen station the null set above remains, so each line has the same five
        // keys.
        if (widget.configuration.entityId) {
            line["station"] = *widget.configuration.entityId;
        }
        out << line.dump() << '\n';
    }
    return exitSuccess;
}
