// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Looks up a process environment variable; nothing when it is not set. Passed in so that tests
// can give each case its own environment.
//
// A variable set to the empty text counts as not set, as `VAR= pomi …` is the usual way to clear
// a setting for one run; no setting of this system means anything by an empty value.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;

// The real process environment, read afresh on every call; an empty value reads as nothing.
Environment processEnvironment();
