// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <system_error>

// What this project keeps of a user's (stores, history, covers) is theirs alone: folders it
// creates are 0700 and files 0600, whatever the umask. Folders and files that already exist are
// left as they are.

// Creates the folder and every missing parent, each 0700. An existing folder is fine.
std::error_code createPrivateDirectories(const std::filesystem::path& folder);

// Creates the file empty and 0600 unless it exists, so that a library which then opens it
// (SQLite, which makes its journal files with the database's mode) keeps to that mode.
std::error_code createPrivateFile(const std::filesystem::path& file);
