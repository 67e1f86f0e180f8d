// SPDX-License-Identifier: MIT
#pragma once

#include "Environment.h"
#include "Logger.h"

#include <iosfwd>
#include <string>
#include <vector>

// The widget program's commands for scripts and inspection: they need neither a display nor a
// running host. Exit codes: 0 success, 1 a picture that cannot be written or a widget store that
// cannot be opened, 2 a usage or configuration error. The widget's log lines go to log.
int runWidgetCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                 const Environment& environment, const Logger& log);
