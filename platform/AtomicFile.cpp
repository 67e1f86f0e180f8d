// SPDX-License-Identifier: MIT
#include "AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// mkstemp's pattern: six characters it fills in.
constexpr std::string_view temporarySuffixPattern = ".XXXXXX";

// Must be called right after the failing call, before another one can change errno.
std::error_code lastError()
{
    return {errno, std::generic_category()};
}

// Closes the descriptor and removes the temporary file unless the rename has claimed it.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path)
        : m_path(std::move(path))
        , m_descriptor(mkstemp(m_path.data()))
        , m_created(m_descriptor >= 0)
    {
    }

    ~TemporaryFile()
    {
        close();
        if (m_created && !m_renamed) {
            ::unlink(m_path.c_str());
        }
    }

    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int descriptor() const { return m_descriptor; }

    const std::string& path() const { return m_path; }

    // Also false once close has run, so it answers for mkstemp only before that.
    bool opened() const { return m_descriptor >= 0; }

    // Don't retry close on EINTR: the descriptor is gone either way on Linux.
    std::error_code close()
    {
        if (m_descriptor < 0) {
            return {};
        }
        const int result = ::close(m_descriptor);
        // Makes a second close do nothing, so the destructor can call it whether or not the
        // descriptor was closed before.
        m_descriptor = -1;
        return result == 0 ? std::error_code() : lastError();
    }

    void renamed() { m_renamed = true; }

private:
    // Members are initialised in this order: mkstemp fills in the path's last six characters in
    // place, so the path must exist before the descriptor, and the descriptor before m_created.
    std::string m_path;
    int m_descriptor;
    // Kept apart from the descriptor, which is -1 after close, when the file may still have to be
    // removed.
    bool m_created;
    bool m_renamed = false;
};

// A write may take only part of the bytes, so the loop goes on from where it stopped. An
// interrupted call wrote nothing and is repeated.
std::error_code writeAll(int descriptor, const Bytes& bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t result = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (result < 0) {
            if (errno == EINTR) {
                continue;
            }
            return lastError();
        }
        written += static_cast<std::size_t>(result);
    }
    return {};
}

// The rename itself is only durable once the folder's entry is on disk.
void syncFolder(const std::filesystem::path& folder)
{
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failure here is not reported, because the target has already been replaced.
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

} // namespace

std::error_code writeFileAtomically(const std::filesystem::path& path, const Bytes& bytes)
{
    // A bare file name has no parent, so "." stands in. The temporary file must share the target's
    // folder, since rename cannot cross file systems.
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    TemporaryFile temporary(
        (folder / ("." + path.filename().string() + std::string(temporarySuffixPattern))).string());
    if (!temporary.opened()) {
        return lastError();
    }
    if (std::error_code error = writeAll(temporary.descriptor(), bytes)) {
        return error;
    }
    // The contents must reach the disk before the rename, or a power cut could leave the new name
    // on an incomplete file.
    if (::fsync(temporary.descriptor()) != 0) {
        return lastError();
    }
    // Closing before the rename lets a late write error surface while the old file is still in
    // place.
    if (std::error_code error = temporary.close()) {
        return error;
    }
    if (::rename(temporary.path().c_str(), path.c_str()) != 0) {
        return lastError();
    }
    temporary.renamed();
    syncFolder(folder);
    return {};
}

void removeLeftoverTemporaryFiles(const std::filesystem::path& folder)
{
    // A folder that can't be opened gives an empty range, so nothing is removed and no error is
    // reported.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // ".<target name>.<six characters>", the names writeFileAtomically gives them.
        const bool temporary = name.size() > temporarySuffixPattern.size() + 1 &&
                               name.front() == '.' &&
                               name[name.size() - temporarySuffixPattern.size()] == '.';
        std::error_code ignored;
        if (temporary && entry.is_regular_file(ignored)) {
            std::filesystem::remove(entry.path(), ignored);
        }
    }
}
