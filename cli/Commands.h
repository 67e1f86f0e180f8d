#pragma once

#include "Environment.h"

#include <iosfwd>
#include <span>
#include <string>

// Each command takes the arguments after its name and returns the exit code.
int runParseCommand(std::span<const std::string> arguments, std::istream& in, std::ostream& out,
                    std::ostream& err, const Environment& environment);
int runNowCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                  const Environment& environment);

// The synopsis of every command, for usage errors.
void printUsage(std::ostream& err);

inline constexpr int exitSuccess = 0;
inline constexpr int exitFailure = 1;
inline constexpr int exitUsage = 2;
