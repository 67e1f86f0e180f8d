// SPDX-License-Identifier: MIT
#pragma once

// `pomi card` draws through Qt, which no other command needs: it lives in a module that pomi
// loads when the command is used, so that the others start without Qt and the libraries it
// brings. The module is built with the program from the same sources, so both sides share the
// C++ types that cross between them.

#include "Environment.h"

#include <iosfwd>
#include <span>
#include <string>

using CardCommandFunction = int (*)(std::span<const std::string> arguments, std::ostream& out,
                                    std::ostream& err, const Environment& environment);

inline constexpr const char* cardCommandSymbol = "pomi_card_command";
