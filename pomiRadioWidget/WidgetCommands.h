#pragma once

#include "Environment.h"
#include "Logger.h"

#include <iosfwd>
#include <span>
#include <string>

// Each command takes the arguments after its name and returns the exit code.
int runRenderCommand(std::span<const std::string> arguments, std::ostream& err,
                     const Environment& environment, const Logger& log);
int runListCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                   const Environment& environment);

// Tells the user what is wrong with the command line; returns exitUsage.
int widgetUsageError(std::ostream& err, const std::string& message);

inline constexpr int exitSuccess = 0;
inline constexpr int exitFailure = 1;
inline constexpr int exitUsage = 2;
