// SPDX-License-Identifier: MIT
#pragma once

#include "CommandLine.h"
#include "Environment.h"
#include "FollowControl.h"
#include "RadioSettings.h"
#include "RadioStation.h"

#include <expected>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Each command takes the arguments after its name and returns the exit code.
int runParseCommand(std::span<const std::string> arguments, std::istream& in, std::ostream& out,
                    std::ostream& err, const Environment& environment);
int runNowCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                  const Environment& environment);
// follow: what keeps --follow running; none means the process's own signals and output.
int runBarCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                  const Environment& environment, FollowControl* follow);
// Follows all three stations and prints each airing of a song by one of the artists.
int runWatchCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                    const Environment& environment, FollowControl* follow);
int runHistoryCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                      const Environment& environment);
// In the card module (CardModule.h), with the Qt it draws with.
int runCardCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                   const Environment& environment);
// runCardCommand from the card module, loaded on this first use; exitFailure when it cannot be.
int runCardModule(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                  const Environment& environment);

// Each command's options and help.
const CommandLine::Command& parseCommandLine();
const CommandLine::Command& nowCommandLine();
const CommandLine::Command& historyCommandLine();
const CommandLine::Command& barCommandLine();
const CommandLine::Command& watchCommandLine();
const CommandLine::Command& cardCommandLine();

// The station a command's operand names (J-WAVE without one), or the message of the usage error.
std::expected<RadioStation, std::string> stationOperand(const CommandLine::Arguments& arguments);

// The host settings, or nothing once the user has been told which one is unusable.
std::optional<RadioSettings> settingsOrReport(const Environment& environment, std::ostream& err);

inline constexpr int exitSuccess = 0;
inline constexpr int exitFailure = 1;
inline constexpr int exitUsage = 2;
