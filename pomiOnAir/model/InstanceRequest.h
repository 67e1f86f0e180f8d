// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a later launch asks of the running application, one line on the application's session
// channel.
struct InstanceRequest {
    enum class Command {
        // A launch without arguments: bring the main window back.
        reopen,
        links,
        refresh,
        toggleCard,
        open,
        quit,
    };

    Command command;
    // The link texts of a links request, in the order given.
    std::vector<std::string> links;

    bool operator==(const InstanceRequest&) const = default;
};

// The command word and the links, each percent-encoded, separated by tabs: never a line feed.
std::string encodeRequest(const InstanceRequest& request);
std::optional<InstanceRequest> decodeRequest(std::string_view line);
