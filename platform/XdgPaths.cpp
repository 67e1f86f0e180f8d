// SPDX-License-Identifier: MIT
#include "XdgPaths.h"

#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

// Finds a base directory by trying the named variable, then HOME, then the account database,
// appending the fallback only to the latter two. An empty variable counts as unset in both
// lookups.
std::optional<std::string> nonEmpty(const Environment& environment, std::string_view name)
{
    std::optional<std::string> value = environment(name);
    if (!value || value->empty()) {
        return std::nullopt;
    }
    return value;
}

std::filesystem::path homeDirectory(const Environment& environment)
{
    if (auto home = nonEmpty(environment, "HOME")) {
        return *home;
    }
    std::vector<char> buffer(16 * 1024);
    passwd entry{};
    passwd* found = nullptr;
    // A zero result with a null found means the user has no entry, so both are tested.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr) {
        return {};
    }
    // pw_dir points into buffer; conversion to a path copies it before the buffer is freed.
    return found->pw_dir;
}

} // namespace

std::filesystem::path xdgDirectory(const Environment& environment, std::string_view variable,
                                   const std::filesystem::path& homeFallback)
{
    if (auto value = nonEmpty(environment, variable);
        value && std::filesystem::path(*value).is_absolute()) {
        return *value;
    }
    return homeDirectory(environment) / homeFallback;
}
