// SPDX-License-Identifier: MIT
#pragma once

#include "DefaultsStore.h"
#include "Environment.h"
#include "SqliteDatabase.h"

#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

// The user-defaults store on SQLite: table defaults(key TEXT PRIMARY KEY, value), binary values
// as BLOB and text as TEXT, in WAL mode with a busy timeout, so that several threads and
// processes of one program may read and write at once.
class SqliteDefaultsStore final : public DefaultsStore {
public:
    // Opens (creating it and its folder when needed) the store at the path.
    static std::expected<std::unique_ptr<SqliteDefaultsStore>, std::string>
    open(const std::filesystem::path& path);
    // The store at the path to read only, for when it cannot be opened to write (a read-only
    // file system): every write fails. Null when it cannot be read either.
    static std::unique_ptr<SqliteDefaultsStore> openToRead(const std::filesystem::path& path);
    // $XDG_CONFIG_HOME/<program>/defaults.sqlite3 (~/.config when the variable is unset).
    static std::filesystem::path pathForProgram(std::string_view program,
                                                const Environment& environment);

    ~SqliteDefaultsStore() override;
    SqliteDefaultsStore(const SqliteDefaultsStore&) = delete;
    SqliteDefaultsStore& operator=(const SqliteDefaultsStore&) = delete;

    std::optional<Bytes> data(std::string_view key) const override;
    std::optional<std::string> text(std::string_view key) const override;
    bool setData(std::string_view key, const Bytes& value) override;
    bool setText(std::string_view key, std::string_view value) override;

private:
    using Database = Sqlite::Database;

    explicit SqliteDefaultsStore(Database database);

    Database m_database;
    // One statement at a time on the shared connection, so a read's column pointers cannot be
    // touched by another thread's write on the same connection.
    mutable std::mutex m_mutex;
};
