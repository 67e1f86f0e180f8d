// SPDX-License-Identifier: MIT
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// Owners and the shared opening rules of the SQLite files that several processes of this
// project write at once.
namespace Sqlite {

struct DatabaseCloser {
    void operator()(sqlite3* database) const noexcept;
};

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const noexcept;
};

using Database = std::unique_ptr<sqlite3, DatabaseCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Long enough to ride out another process's write or its first-open setup.
inline constexpr int busyTimeoutMilliseconds = 5000;

// The path that opens a database of this connection's own, in memory.
inline constexpr const char* inMemory = ":memory:";

// A null statement when the SQL does not compile.
Statement prepare(sqlite3* database, std::string_view sql);

// Text bound as a copy; an empty view binds "" rather than NULL.
int bindText(sqlite3_stmt* statement, int index, std::string_view text);

// Opens the file for reading and writing, creating it (0600) and its folder (0700) when needed,
// with the busy timeout set, then runs setup (for instance switching to WAL and creating tables)
// until it no longer answers SQLITE_BUSY or the timeout has passed. On failure, the reason.
std::expected<Database, std::string> open(const std::filesystem::path& path,
                                          const std::function<int(sqlite3*)>& setup);

// Opens an existing file only to read it, as a file nobody changes while it is open: a store on a
// read-only file system, whose journal files could not be made. Nothing when it cannot be read.
Database openToRead(const std::filesystem::path& path);

} // namespace Sqlite
