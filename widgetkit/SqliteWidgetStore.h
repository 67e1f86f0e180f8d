// SPDX-License-Identifier: MIT
#pragma once

#include "Environment.h"
#include "Logger.h"
#include "SqliteDatabase.h"
#include "WidgetStore.h"

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// Placed widgets in SQLite: table placed_widgets(id TEXT PRIMARY KEY, placed INTEGER, record TEXT)
// with one JSON record a widget: {"kind", "family", "x", "y", "configuration": {"entity"}}.
class SqliteWidgetStore final : public WidgetStore {
public:
    // Opens (creating it and its folder when needed) the store at the path. Damaged records are
    // logged through the logger.
    static std::expected<std::unique_ptr<SqliteWidgetStore>, std::string>
    open(const std::filesystem::path& path, Logger logger);

    // The store the host starts from. A file that is no SQLite database, or a damaged one, is
    // moved aside as <name>.damaged-YYYYMMDDTHHMMSS (local time), its journals with it, and a new
    // empty store takes its place: setAside names where it went. A store that cannot be opened
    // at all (a folder that cannot be written) gives way to one in memory, for this run:
    // problem says why.
    struct Opened {
        std::unique_ptr<SqliteWidgetStore> store;
        std::optional<std::filesystem::path> setAside;
        std::optional<std::string> problem;
    };

    static Opened openForHost(const std::filesystem::path& path, const Logger& logger,
                              std::chrono::system_clock::time_point now);
    // $XDG_CONFIG_HOME/<program>/widgets.sqlite3 (~/.config when the variable is unset).
    static std::filesystem::path pathForProgram(std::string_view program,
                                                const Environment& environment);

    ~SqliteWidgetStore() override;
    SqliteWidgetStore(const SqliteWidgetStore&) = delete;
    SqliteWidgetStore& operator=(const SqliteWidgetStore&) = delete;

    std::vector<PlacedWidget> load() override;
    bool save(const PlacedWidget& widget) override;
    bool remove(std::string_view id) override;

private:
    SqliteWidgetStore(Sqlite::Database database, Logger logger);

    Sqlite::Database m_database;
    Logger m_logger;
    std::mutex m_mutex;
};
