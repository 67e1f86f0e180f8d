// SPDX-License-Identifier: MIT
#pragma once

#include "CommandLine.h"
#include "Environment.h"
#include "Logger.h"

#include <expected>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

// Each command takes the arguments after its name and returns the exit code.
int runRenderCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                     const Environment& environment, const Logger& log);
int runListCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                   const Environment& environment);

const CommandLine::Command& renderCommandLine();
const CommandLine::Command& listCommandLine();

inline constexpr int exitSuccess = 0;
inline constexpr int exitFailure = 1;
inline constexpr int exitUsage = 2;
