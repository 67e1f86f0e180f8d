// SPDX-License-Identifier: MIT
#pragma once

#include "Environment.h"
#include "RadioServices.h"

#include <iosfwd>
#include <memory>
#include <string_view>

// The widget program's own store: its reading cache is apart from the application's.
inline constexpr std::string_view widgetStoreName = "pomiRadioWidget";

// What the widget's readings need: the host settings and the services of the program's own
// store ($XDG_CONFIG_HOME/pomiRadioWidget/defaults.sqlite3). Nothing when a host setting is
// unusable; err says which.
std::shared_ptr<const RadioServices> widgetServices(const Environment& environment,
                                                    std::ostream& err);
