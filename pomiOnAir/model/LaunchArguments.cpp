// SPDX-License-Identifier: MIT
#include "LaunchArguments.h"

#include <array>
#include <string_view>

namespace {

// Turns the command line into an ordered list of requests, used by the first launch itself or
// handed over by a later one. CommandLine::read splits options from operands using the options
// table, and requestOptions then maps option names to commands. An option that makes a request
// needs an entry in both tables: missing from requestOptions, it would be accepted but do nothing.
struct RequestOption {
    std::string_view name;
    InstanceRequest::Command command;
};

constexpr std::array requestOptions{
    RequestOption{"--refresh", InstanceRequest::Command::refresh},
    RequestOption{"--toggle-card", InstanceRequest::Command::toggleCard},
    RequestOption{"--open", InstanceRequest::Command::open},
    RequestOption{"--quit", InstanceRequest::Command::quit},
};

constexpr std::array options{
    CommandLine::Option{"--refresh", "", "read the station again now"},
    CommandLine::Option{"--toggle-card", "", "show or hide the desktop card"},
    CommandLine::Option{"--open", "", "show the main window"},
    CommandLine::Option{"--quit", "", "quit the running application"},
    CommandLine::versionOption,
};

} // namespace

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope is otherwise private to its source file.
const CommandLine::Command launchCommandLine{
    .program = "pomiOnAir",
    .name = {},
    .operands = "[URL]...",
    .summary = "What J-WAVE, TOKYO FM and InterFM are playing, in the tray, a main window and a "
               "card on the desktop. One runs per session: a later start hands its options and "
               "links to the running one, in the order given, and exits.",
    .options = options,
    .maximumOperands = CommandLine::anyNumber,
    .notes = "A URL pomionair://station/ID (jWave, tokyoFM or interFM) switches to that station "
             "and shows the main window. Exit status: 0 success, 1 no display or no running "
             "application to reach, 2 a usage or configuration error.",
};

std::expected<LaunchArguments, std::string>
parseLaunchArguments(const std::vector<std::string>& arguments)
{
    const std::expected<CommandLine::Arguments, std::string> line =
        CommandLine::read(launchCommandLine, arguments);
    if (!line) {
        return std::unexpected(line.error());
    }
    LaunchArguments parsed{.requests = {}, .help = line->help, .version = false};
    // Runs one step past the last option, so that links given after all options still find their
    // place. For "--refresh URL --quit URL", with firstOperandAt 1, the result is refresh, one
    // links request with both URLs, then quit.
    for (std::size_t index = 0; index <= line->options.size(); ++index) {
        if (index == line->firstOperandAt && !line->operands.empty()) {
            parsed.requests.push_back({InstanceRequest::Command::links, line->operands});
        }
        if (index == line->options.size()) {
            break;
        }
        const std::string_view name = line->options[index].name;
        parsed.version = parsed.version || name == "--version";
        for (const RequestOption& option : requestOptions) {
            if (name == option.name) {
                parsed.requests.push_back({option.command, {}});
            }
        }
    }
    return parsed;
}

std::vector<InstanceRequest> handedOverRequests(const LaunchArguments& arguments)
{
    // The channel carries one line per request, so a plain second launch needs a request of its
    // own to have anything to send.
    if (arguments.requests.empty()) {
        return {{InstanceRequest::Command::reopen, {}}};
    }
    return arguments.requests;
}
