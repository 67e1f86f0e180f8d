#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Looks up a process environment variable; nothing when it is not set. Passed in so that tests
// can give each case its own environment.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;

// The real process environment, read afresh on every call.
Environment processEnvironment();
