// SPDX-License-Identifier: MIT
#include "PrivateFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Creates folders and files for their owner alone, giving the mode to mkdir and open so that it
// holds from the moment of creation. Failures are reported through lastError(), which has to run
// before another call can change errno.
std::error_code lastError()
{
    return {errno, std::generic_category()};
}

} // namespace

std::error_code createPrivateDirectories(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> missing;
    std::error_code error;
    // Climbs to the nearest parent that exists: for /a/b/c with only /a there, missing holds
    // /a/b/c and then /a/b.
    for (std::filesystem::path at = folder; !at.empty() && !std::filesystem::exists(at, error);
         at = at.parent_path()) {
        missing.push_back(at);
        // The root is its own parent, so the climb would not end without this.
        if (at == at.parent_path()) {
            break;
        }
    }
    // Outermost first. mkdir applies the umask, which only ever takes bits away from 0700.
    for (auto at = missing.rbegin(); at != missing.rend(); ++at) {
        // EEXIST is accepted because another process may have made the folder since the check; the
        // test below still catches something that is not a folder.
        if (::mkdir(at->c_str(), 0700) != 0 && errno != EEXIST) {
            return lastError();
        }
    }
    if (!std::filesystem::is_directory(folder, error)) {
        return error ? error : std::make_error_code(std::errc::not_a_directory);
    }
    return {};
}

std::error_code createPrivateFile(const std::filesystem::path& file)
{
    // Without O_TRUNC an existing file keeps its content. O_NOFOLLOW makes the call fail when the
    // name is a symbolic link.
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) {
        return lastError();
    }
    ::close(descriptor);
    return {};
}
