#pragma once

#include "Environment.h"
#include "Logger.h"
#include "SqliteDatabase.h"
#include "WidgetStore.h"

#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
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
