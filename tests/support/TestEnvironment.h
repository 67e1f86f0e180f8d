// SPDX-License-Identifier: MIT
#pragma once

#include "Environment.h"

#include <map>
#include <string>

using Variables = std::map<std::string, std::string, std::less<>>;

// An environment that reads the map at every lookup, so a test may change the variables between
// runs. The map must outlive the environment.
inline Environment environmentViewing(const Variables& map)
{
    return [variables = &map](std::string_view name) -> std::optional<std::string> {
        auto found = variables->find(name);
        if (found == variables->end()) {
            return std::nullopt;
        }
        return found->second;
    };
}

// An environment with a fixed copy of these variables.
inline Environment environmentOf(Variables variables)
{
    return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
        auto found = variables.find(name);
        if (found == variables.end()) {
            return std::nullopt;
        }
        return found->second;
    };
}
