// SPDX-License-Identifier: MIT
#pragma once

#include "CommandLine.h"
#include "InstanceRequest.h"

#include <expected>
#include <string>
#include <vector>

// What a launch asks for: `pomiOnAir [--refresh] [--toggle-card] [--open] [--quit] [URL…]`. The
// options become requests in the order given; the URLs become one links request at the place
// of the first. Any other text that does not start with "--" counts as a link, so options meant
// for Qt reach the links handler, which ignores them.
struct LaunchArguments {
    std::vector<InstanceRequest> requests;
    bool help = false;
    bool version = false;
};

std::expected<LaunchArguments, std::string>
parseLaunchArguments(const std::vector<std::string>& arguments);

// What a second launch hands to the running instance: its requests, or a reopen without any.
std::vector<InstanceRequest> handedOverRequests(const LaunchArguments& arguments);

// The launch's options and help.
extern const CommandLine::Command launchCommandLine;
