// SPDX-License-Identifier: MIT
#pragma once

#include "SessionChannel.h"

#include <chrono>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

// The asking end of a session channel. Neither call needs Qt's event loop or a display, so a
// key binding or a script works even before the desktop is fully up.

// Hands the lines (each without its line feed) to the program answering on the channel and waits
// until it has acknowledged every one, that is acted on it. That program may still be starting
// (it holds the lock a moment before it listens) or busy with other clients, so connecting is
// tried again until the time limit.
std::expected<void, std::string> sendToSession(const SessionChannel& channel,
                                               const std::vector<std::string>& lines,
                                               std::chrono::milliseconds timeLimit);

// One short line, fire and forget: it connects at once or not at all and never blocks, so any
// thread may call it. Whether the line was handed over.
bool postToSession(const std::filesystem::path& socketPath, std::string_view line);
