// SPDX-License-Identifier: MIT
#include "SqliteDefaultsStore.h"

#include "XdgPaths.h"

#include <sqlite3.h>

namespace {

using Sqlite::prepare;
using Sqlite::Statement;

// Keeps text and binary values under string keys in one SQLite table, each read or write using a
// statement prepared for that call and finalized when it ends. The public getters and setters take
// the mutex and hand over to two templates: readValue checks the stored type before copying the
// bytes out, and writeValue inserts or replaces through a binder the setter supplies. A store
// comes from one of the two open functions, which wrap an opened connection; a failed open gives
// no store.
bool bindKey(sqlite3_stmt* statement, std::string_view key)
{
    return Sqlite::bindText(statement, 1, key) == SQLITE_OK;
}

// The stored bytes under the key when the value is of the asked SQLite type.
template <typename Value>
std::optional<Value> readValue(sqlite3* database, std::string_view key, int type)
{
    Statement statement = prepare(database, "SELECT value FROM defaults WHERE key = ?1");
    // A missing key, a failed step and a value of the other type all end as nothing: a key last
    // written by setText gives nothing to data(). The type is tested before the column is fetched,
    // since fetching may convert it.
    if (!statement || !bindKey(statement.get(), key) ||
        sqlite3_step(statement.get()) != SQLITE_ROW ||
        sqlite3_column_type(statement.get(), 0) != type) {
        return std::nullopt;
    }
    // The pointer is fetched before the size, as sqlite's documentation asks.
    const auto* begin =
        static_cast<const char*>(type == SQLITE_BLOB ? sqlite3_column_blob(statement.get(), 0)
                                                     : sqlite3_column_text(statement.get(), 0));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), 0));
    // sqlite returns a null pointer for a zero-length BLOB, so a stored empty value comes back
    // empty rather than as nothing.
    if (begin == nullptr) {
        return Value();
    }
    // Copied here because the column pointer dies with the statement on return.
    return Value(begin, begin + size);
}

// bind is called with the statement and the value's parameter number.
template <typename Bind>
bool writeValue(sqlite3* database, std::string_view key, Bind bind)
{
    // A second write to a key replaces its value and may change its type, as the value column
    // declares none.
    Statement statement =
        prepare(database, "INSERT INTO defaults(key, value) VALUES(?1, ?2) "
                          "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    return statement && bindKey(statement.get(), key) && bind(statement.get(), 2) == SQLITE_OK &&
           sqlite3_step(statement.get()) == SQLITE_DONE;
}

std::string openError(const std::filesystem::path& path, std::string_view reason)
{
    return "cannot open the defaults store " + path.string() + ": " + std::string(reason);
}

} // namespace

SqliteDefaultsStore::SqliteDefaultsStore(Database database)
    : m_database(std::move(database))
{
}

SqliteDefaultsStore::~SqliteDefaultsStore() = default;

std::expected<std::unique_ptr<SqliteDefaultsStore>, std::string>
SqliteDefaultsStore::open(const std::filesystem::path& path)
{
    // Sqlite::open may run this setup again after a busy answer; IF NOT EXISTS and asking for the
    // same journal mode make the repeat harmless.
    std::expected<Sqlite::Database, std::string> database = Sqlite::open(path, [](sqlite3* opened) {
        return sqlite3_exec(opened,
                            "PRAGMA journal_mode = WAL;"
                            "CREATE TABLE IF NOT EXISTS defaults(key TEXT PRIMARY KEY, value)",
                            nullptr, nullptr, nullptr);
    });
    if (!database) {
        return std::unexpected(openError(path, database.error()));
    }
    // std::make_unique could not call the private constructor.
    return std::unique_ptr<SqliteDefaultsStore>(new SqliteDefaultsStore(std::move(*database)));
}

std::unique_ptr<SqliteDefaultsStore>
SqliteDefaultsStore::openToRead(const std::filesystem::path& path)
{
    Database database = Sqlite::openToRead(path);
    if (!database) {
        return nullptr;
    }
    return std::unique_ptr<SqliteDefaultsStore>(new SqliteDefaultsStore(std::move(database)));
}

std::filesystem::path SqliteDefaultsStore::pathForProgram(std::string_view program,
                                                          const Environment& environment)
{
    return xdgDirectory(environment, "XDG_CONFIG_HOME", ".config") / program / "defaults.sqlite3";
}

std::optional<Bytes> SqliteDefaultsStore::data(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    return readValue<Bytes>(m_database.get(), key, SQLITE_BLOB);
}

std::optional<std::string> SqliteDefaultsStore::text(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    return readValue<std::string>(m_database.get(), key, SQLITE_TEXT);
}

bool SqliteDefaultsStore::setData(std::string_view key, const Bytes& value)
{
    std::lock_guard lock(m_mutex);
    return writeValue(m_database.get(), key, [&value](sqlite3_stmt* statement, int index) {
        // A null pointer would bind NULL, not an empty BLOB.
        if (value.empty()) {
            return sqlite3_bind_zeroblob(statement, index, 0);
        }
        return sqlite3_bind_blob64(statement, index, value.data(), value.size(), SQLITE_TRANSIENT);
    });
}

bool SqliteDefaultsStore::setText(std::string_view key, std::string_view value)
{
    std::lock_guard lock(m_mutex);
    return writeValue(m_database.get(), key, [value](sqlite3_stmt* statement, int index) {
        // data() of an empty view may be null, which would bind NULL instead of "".
        return Sqlite::bindText(statement, index, value);
    });
}
