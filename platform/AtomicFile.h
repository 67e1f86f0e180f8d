// SPDX-License-Identifier: MIT
#pragma once

#include "Bytes.h"

#include <filesystem>
#include <system_error>

// Replaces the file with the bytes in one step: a temporary file in the same folder is written,
// flushed to disk and renamed over the target, so readers see the old file or the complete new
// one. On failure the target is untouched and the temporary file is gone.
std::error_code writeFileAtomically(const std::filesystem::path& path, const Bytes& bytes);

// Removes what writes in the folder that were cut short (the process killed, the machine off)
// left behind: their hidden temporary files. Only for a folder that one process writes at a
// time, or a write under way would lose its file.
void removeLeftoverTemporaryFiles(const std::filesystem::path& folder);
