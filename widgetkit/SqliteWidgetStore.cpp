// SPDX-License-Identifier: MIT
#include "SqliteWidgetStore.h"

#include "QtText.h"
#include "SqliteDatabase.h"
#include "XdgPaths.h"

#include <ctime>
#include <vector>

#include <sqlite3.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace {

using Sqlite::prepare;
using Sqlite::Statement;

// Keeps placed widgets as rows of JSON text in one SQLite table. openForHost() first checks an
// existing file and moves a damaged one aside, then calls open(), which creates the table, and
// turns to an in-memory database if that fails. save() passes a widget through encodeRecord(), and
// load() passes each row back through decodeRecord(), so the two must agree on field names.
// load(), save() and remove() take the same mutex around the shared connection. A record that
// cannot be decoded is logged and skipped, and its row stays in the table.
bool bindText(sqlite3_stmt* statement, int index, std::string_view text)
{
    return Sqlite::bindText(statement, index, text) == SQLITE_OK;
}

std::string columnText(sqlite3_stmt* statement, int column)
{
    // The text is fetched before its size because sqlite3_column_bytes() then counts the bytes of
    // that UTF-8 form. The explicit size also keeps any zero byte inside the text, and a NULL
    // column becomes an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
    return text == nullptr ? std::string() : std::string(text, size);
}

// A widget without an entity gets an empty "configuration" object, which decodeRecord() reads back
// as no entity. A field added here must also join the known names in decodeRecord(), or load()
// would skip the records that save() writes.
std::string encodeRecord(const PlacedWidget& widget)
{
    QJsonObject configuration;
    if (widget.configuration.entityId) {
        configuration.insert("entity", qText(*widget.configuration.entityId));
    }
    QJsonObject record{
        {"kind", qText(widget.kind)},     {"family", qText(familyName(widget.family))},
        {"x", widget.position.x()},       {"y", widget.position.y()},
        {"configuration", configuration},
    };
    return QJsonDocument(record).toJson(QJsonDocument::Compact).toStdString();
}

// An integer coordinate that fits a screen position.
std::optional<int> coordinate(const QJsonValue& value)
{
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    // JSON numbers arrive as doubles: 12.0 equals its truncated value 12 and passes, while 12.5
    // differs from 12 and is refused. Both limits, -1'000'000 and 1'000'000, are themselves
    // accepted.
    if (number != static_cast<double>(static_cast<long long>(number)) || number < -1'000'000 ||
        number > 1'000'000) {
        return std::nullopt;
    }
    return static_cast<int>(number);
}

// The widget of a record, or why the record is unreadable.
std::expected<PlacedWidget, std::string> decodeRecord(std::string id, std::string_view text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray(text.data(), static_cast<qsizetype>(text.size())), &error);
    // Valid JSON is not enough: an array at the top level parses without error but has no fields
    // to read.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::unexpected("not a JSON object");
    }
    const QJsonObject record = document.object();
    // A newer build's record: using it would lose what this build cannot write back.
    QStringList unknown;
    for (const QString& key : record.keys()) {
        if (!QStringList{"kind", "family", "x", "y", "configuration"}.contains(key)) {
            unknown.push_back(key);
        }
    }
    // toObject() gives an empty object when the value is missing or of another type, so that case
    // adds no unknown field here and is reported further down as "no configuration".
    for (const QString& key : record.value("configuration").toObject().keys()) {
        if (key != QStringLiteral("entity")) {
            unknown.push_back("configuration." + key);
        }
    }
    if (!unknown.isEmpty()) {
        return std::unexpected("fields this build does not know: " +
                               unknown.join(", ").toStdString());
    }
    PlacedWidget widget;
    widget.id = std::move(id);
    if (!record.value("kind").isString() || record.value("kind").toString().isEmpty()) {
        return std::unexpected("no kind");
    }
    widget.kind = record.value("kind").toString().toStdString();
    const std::optional<WidgetFamily> family =
        familyFromName(record.value("family").toString().toStdString());
    if (!record.value("family").isString() || !family) {
        return std::unexpected("no known family");
    }
    widget.family = *family;
    const std::optional<int> x = coordinate(record.value("x"));
    const std::optional<int> y = coordinate(record.value("y"));
    if (!x || !y) {
        return std::unexpected("no position");
    }
    widget.position = QPoint(*x, *y);
    const QJsonValue configuration = record.value("configuration");
    if (!configuration.isObject()) {
        return std::unexpected("no configuration");
    }
    // A missing or null entity both mean that nothing was chosen and leave entityId empty. A value
    // of another type, such as the number 5, makes the whole record unreadable.
    const QJsonValue entity = configuration.toObject().value("entity");
    if (entity.isString()) {
        widget.configuration.entityId = entity.toString().toStdString();
    } else if (!entity.isUndefined() && !entity.isNull()) {
        return std::unexpected("an entity that is not text");
    }
    return widget;
}

// Whether the file at the path is a SQLite database that sqlite finds intact.
bool isIntactDatabase(const std::filesystem::path& path)
{
    sqlite3* raw = nullptr;
    // Read-only, so that the check neither creates the file nor changes it.
    const int opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // Takes the handle before the result is looked at, because sqlite usually hands one out even
    // when opening fails and it still has to be closed.
    const Sqlite::Database database(raw);
    // Failing to open says nothing about damage; it may be a matter of permissions. Answering true
    // keeps the file where it is and leaves open() to report the problem.
    if (opened != SQLITE_OK) {
        return true;
    }
    Statement check = prepare(database.get(), "PRAGMA quick_check");
    if (!check) {
        // Only these two codes prove damage. A lock held by another process, for example, also
        // fails here but must not get a good file moved aside.
        const int code = sqlite3_errcode(database.get());
        return code != SQLITE_NOTADB && code != SQLITE_CORRUPT;
    }
    const int step = sqlite3_step(check.get());
    if (step == SQLITE_NOTADB || step == SQLITE_CORRUPT) {
        return false;
    }
    // quick_check yields a single row "ok" for a sound database and rows describing the faults
    // otherwise. A step that gives no row for another reason, such as a busy database, counts as
    // intact.
    return step != SQLITE_ROW || columnText(check.get(), 0) == "ok";
}

std::string localTimestamp(std::chrono::system_clock::time_point now)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    // The format gives 8 + 1 + 6 = 15 characters for a four-digit year, which fits with its
    // terminating zero.
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%S", &local);
    return text;
}

// Moves the database and its journals to <path>.damaged-<timestamp>; where it went.
std::optional<std::filesystem::path> setAside(const std::filesystem::path& path,
                                              std::chrono::system_clock::time_point now)
{
    // The suffix is added to the full path, so the file stays in its folder and the rename does
    // not cross file systems.
    const std::filesystem::path aside = path.string() + ".damaged-" + localTimestamp(now);
    std::error_code error;
    std::filesystem::rename(path, aside, error);
    if (error) {
        return std::nullopt;
    }
    // sqlite finds journals by the database's name. Renaming them alike keeps them with the old
    // file and away from the new one created at the path. They are often absent, so a failed
    // rename is ignored.
    for (const char* journal : {"-wal", "-shm"}) {
        std::error_code ignored;
        std::filesystem::rename(path.string() + journal, aside.string() + journal, ignored);
    }
    return aside;
}

std::string openError(const std::filesystem::path& path, std::string_view reason)
{
    return "cannot open the widget store " + path.string() + ": " + std::string(reason);
}

} // namespace

SqliteWidgetStore::SqliteWidgetStore(Sqlite::Database database, Logger logger)
    : m_database(std::move(database))
    , m_logger(std::move(logger))
{
}

SqliteWidgetStore::~SqliteWidgetStore() = default;

std::expected<std::unique_ptr<SqliteWidgetStore>, std::string>
SqliteWidgetStore::open(const std::filesystem::path& path, Logger logger)
{
    // The same statements serve a new file and an existing one: a table already there is left
    // alone with its rows. An in-memory database keeps its own journal mode, which sqlite does not
    // treat as an error.
    std::expected<Sqlite::Database, std::string> database = Sqlite::open(path, [](sqlite3* opened) {
        return sqlite3_exec(opened,
                            "PRAGMA journal_mode = WAL;"
                            "CREATE TABLE IF NOT EXISTS placed_widgets("
                            "id TEXT PRIMARY KEY, placed INTEGER, record TEXT)",
                            nullptr, nullptr, nullptr);
    });
    if (!database) {
        return std::unexpected(openError(path, database.error()));
    }
    // The constructor is private, so std::make_unique cannot reach it.
    return std::unique_ptr<SqliteWidgetStore>(
        new SqliteWidgetStore(std::move(*database), std::move(logger)));
}

SqliteWidgetStore::Opened SqliteWidgetStore::openForHost(const std::filesystem::path& path,
                                                         const Logger& logger,
                                                         std::chrono::system_clock::time_point now)
{
    Opened opened;
    std::error_code error;
    // On a first start there is no file, so the check is skipped. The overload with an error code
    // keeps a failed lookup from throwing.
    if (std::filesystem::is_regular_file(path, error) && !isIntactDatabase(path)) {
        // If the move fails, setAside stays empty and open() below is still tried on the file
        // where it is.
        opened.setAside = setAside(path, now);
        if (opened.setAside) {
            logger.log("Moved the damaged widget store aside to " + opened.setAside->string() +
                       "; starting with no widgets");
        }
    }
    auto store = open(path, logger);
    if (store) {
        opened.store = std::move(*store);
        return opened;
    }
    // From here on changes last only for this run. Should the in-memory database fail as well,
    // store stays null, so the caller has to check it.
    opened.problem = store.error();
    logger.log(store.error() + "; keeping the widgets in memory for this run");
    auto inMemory = open(Sqlite::inMemory, logger);
    if (inMemory) {
        opened.store = std::move(*inMemory);
    }
    return opened;
}

// The program must be a relative name: joining an absolute path would replace the configuration
// directory instead of extending it.
std::filesystem::path SqliteWidgetStore::pathForProgram(std::string_view program,
                                                        const Environment& environment)
{
    return xdgDirectory(environment, "XDG_CONFIG_HOME", ".config") / program / "widgets.sqlite3";
}

std::vector<PlacedWidget> SqliteWidgetStore::load()
{
    std::lock_guard lock(m_mutex);
    std::vector<PlacedWidget> widgets;
    // Widgets come back in the order they were first saved, and the id settles equal places so
    // that the order is the same on each load.
    Statement statement =
        prepare(m_database.get(), "SELECT id, record FROM placed_widgets ORDER BY placed, id");
    if (!statement) {
        return widgets;
    }
    // The loop ends at the last row and also at a step that fails, in which case the widgets read
    // so far are returned.
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
        std::string id = columnText(statement.get(), 0);
        std::expected<PlacedWidget, std::string> widget = std::unexpected("no id");
        if (sqlite3_column_type(statement.get(), 0) == SQLITE_TEXT && !id.empty()) {
            // A declared TEXT column can still hold NULL or a blob, so the stored type is checked
            // before the record is decoded.
            if (sqlite3_column_type(statement.get(), 1) == SQLITE_TEXT) {
                widget = decodeRecord(id, columnText(statement.get(), 1));
            } else {
                widget = std::unexpected("no record text");
            }
        }
        // Kept as it is: a newer build may read it, or the user may want it back.
        if (!widget) {
            m_logger.log("Skipped widget record " + id + ", left in the store: " + widget.error());
            continue;
        }
        widgets.push_back(std::move(*widget));
    }
    return widgets;
}

// With places 1, 2 and 5 in the table a new id gets 6, and in an empty table it gets 1. For an id
// already present only the record is replaced, and the computed place is dropped.
bool SqliteWidgetStore::save(const PlacedWidget& widget)
{
    std::lock_guard lock(m_mutex);
    // A new widget goes after every other; a saved one keeps its place in the order.
    Statement statement =
        prepare(m_database.get(), "INSERT INTO placed_widgets(id, placed, record) VALUES(?1, "
                                  "(SELECT COALESCE(MAX(placed), 0) + 1 FROM placed_widgets), ?2) "
                                  "ON CONFLICT(id) DO UPDATE SET record = excluded.record");
    // The encoded record is a temporary that lives to the end of this whole expression, so it
    // still exists when the statement runs. The first failing step ends the chain and gives false.
    return statement && bindText(statement.get(), 1, widget.id) &&
           bindText(statement.get(), 2, encodeRecord(widget)) &&
           sqlite3_step(statement.get()) == SQLITE_DONE;
}

bool SqliteWidgetStore::remove(std::string_view id)
{
    std::lock_guard lock(m_mutex);
    Statement statement = prepare(m_database.get(), "DELETE FROM placed_widgets WHERE id = ?1");
    // Deleting an id that is not stored also ends in SQLITE_DONE, so true means that no such row
    // remains, not that there was one.
    return statement && bindText(statement.get(), 1, id) &&
           sqlite3_step(statement.get()) == SQLITE_DONE;
}
