#include "LaunchArguments.h"

#include <array>
#include <string_view>

namespace {

struct Option {
    std::string_view name;
    InstanceRequest::Command command;
};

constexpr std::array options{
    Option{"--refresh", InstanceRequest::Command::refresh},
    Option{"--toggle-card", InstanceRequest::Command::toggleCard},
    Option{"--open", InstanceRequest::Command::open},
    Option{"--quit", InstanceRequest::Command::quit},
};

} // namespace

std::expected<LaunchArguments, std::string>
parseLaunchArguments(const std::vector<std::string>& arguments)
{
    LaunchArguments parsed;
    std::optional<std::size_t> linksAt;
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            parsed.help = true;
            continue;
        }
        if (!argument.starts_with("--")) {
            if (!linksAt) {
                linksAt = parsed.requests.size();
                parsed.requests.push_back({InstanceRequest::Command::links, {}});
            }
            parsed.requests[*linksAt].links.push_back(argument);
            continue;
        }
        bool known = false;
        for (const Option& option : options) {
            if (argument == option.name) {
                parsed.requests.push_back({option.command, {}});
                known = true;
            }
        }
        if (!known) {
            return std::unexpected("unknown option \"" + argument + "\"");
        }
    }
    return parsed;
}

std::vector<InstanceRequest> handedOverRequests(const LaunchArguments& arguments)
{
    if (arguments.requests.empty()) {
        return {{InstanceRequest::Command::reopen, {}}};
    }
    return arguments.requests;
}
