// SPDX-License-Identifier: MIT
#pragma once

#include "Environment.h"

#include <filesystem>
#include <string_view>

// An XDG base directory: the variable's value when it holds an absolute path (a relative one is
// invalid and ignored), else the fallback under the home directory (HOME, or the account's home
// when HOME is unset), for example ".config" or ".local/share".
std::filesystem::path xdgDirectory(const Environment& environment, std::string_view variable,
                                   const std::filesystem::path& homeFallback);
