// SPDX-License-Identifier: MIT
#include "SqliteDatabase.h"

#include "PrivateFiles.h"

#include <chrono>
#include <system_error>
#include <thread>

#include <sqlite3.h>

namespace Sqlite {

void DatabaseCloser::operator()(sqlite3* database) const noexcept
{
    sqlite3_close_v2(database);
}

void StatementFinalizer::operator()(sqlite3_stmt* statement) const noexcept
{
    sqlite3_finalize(statement);
}

Statement prepare(sqlite3* database, std::string_view sql)
{
    sqlite3_stmt* raw = nullptr;
    sqlite3_prepare_v2(database, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
    return Statement(raw);
}

int bindText(sqlite3_stmt* statement, int index, std::string_view text)
{
    return sqlite3_bind_text64(statement, index, text.empty() ? "" : text.data(), text.size(),
                               SQLITE_TRANSIENT, SQLITE_UTF8);
}

std::expected<Database, std::string> open(const std::filesystem::path& path,
                                          const std::function<int(sqlite3*)>& setup)
{
    if (path.has_parent_path()) {
        if (const std::error_code error = createPrivateDirectories(path.parent_path())) {
            return std::unexpected(error.message());
        }
    }
    // When this fails (a read-only folder, say), sqlite's own open below says why, or opens an
    // existing file read-only.
    if (path != inMemory) {
        createPrivateFile(path);
    }
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(
        path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
        nullptr);
    // sqlite hands out a handle even when opening fails; it carries the error text.
    Database database(raw);
    if (opened != SQLITE_OK) {
        return std::unexpected(database ? sqlite3_errmsg(database.get()) : sqlite3_errstr(opened));
    }
    // The timeout comes first: the setup takes locks that another process opening the same new
    // file may hold at this moment.
    sqlite3_busy_timeout(database.get(), busyTimeoutMilliseconds);
    // While another process is setting up the same new file, sqlite can answer "locked" at once
    // instead of waiting (waiting could deadlock the two), so the setup is tried again.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(busyTimeoutMilliseconds);
    for (;;) {
        const int result = setup(database.get());
        if (result == SQLITE_OK) {
            return database;
        }
        if ((result & 0xff) != SQLITE_BUSY || std::chrono::steady_clock::now() > deadline) {
            return std::unexpected(sqlite3_errmsg(database.get()));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

Database openToRead(const std::filesystem::path& path)
{
    // A URI, for the immutable flag: the path's own "%", "?" and "#" are escaped.
    std::string uri = "file:";
    for (const char character : path.string()) {
        if (character == '%' || character == '?' || character == '#') {
            static constexpr char digits[] = "0123456789ABCDEF";
            const auto byte = static_cast<unsigned char>(character);
            uri += '%';
            uri += digits[byte >> 4];
            uri += digits[byte & 0xF];
        } else {
            uri += character;
        }
    }
    uri += "?immutable=1";
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(
        uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX, nullptr);
    Database database(raw);
    if (opened != SQLITE_OK || sqlite3_exec(database.get(), "SELECT count(*) FROM sqlite_schema",
                                            nullptr, nullptr, nullptr) != SQLITE_OK) {
        return nullptr;
    }
    return database;
}

} // namespace Sqlite
