// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

// Text from a station page made safe to write to a terminal: every control character (C0, DEL,
// C1) shown as U+FFFD, so that no escape sequence in a song title can reach the terminal.
std::string terminalText(std::string_view utf8);
