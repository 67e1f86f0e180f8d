// SPDX-License-Identifier: MIT
#include "Environment.h"

#include <cstdlib>

// Wraps getenv in a function object, copying each name first because a string_view need not end in
// a null.
Environment processEnvironment()
{
    return [](std::string_view name) -> std::optional<std::string> {
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr || *value == '\0') {
            return std::nullopt;
        }
        return std::string(value);
    };
}
