// SPDX-License-Identifier: MIT
#include "DesktopSession.h"

namespace {

// Judges from environment variables alone whether there is a desktop; one set to an empty text
// counts as not set, and no connection is tried.
bool isSet(const Environment& environment, std::string_view name)
{
    const std::optional<std::string> value = environment(name);
    return value && !value->empty();
}

} // namespace

bool hasDesktopSession(const Environment& environment)
{
    return isSet(environment, "QT_QPA_PLATFORM") || isSet(environment, "DISPLAY") ||
           isSet(environment, "WAYLAND_DISPLAY");
}
