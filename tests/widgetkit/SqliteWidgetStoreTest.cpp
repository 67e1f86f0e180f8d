// SPDX-License-Identifier: MIT
#include "SqliteWidgetStore.h"

#include "Fixtures.h"
#include "MemoryLogSink.h"
#include "TemporaryDirectory.h"

#include <ctime>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Exercises a SQLite store of placed widgets on real files in a temporary directory, from ordinary
// saves to damaged data. Tests save through the store, drop it by leaving a scope, and open the
// same path again to see what reached the disk. For content the store would not write itself they
// go behind it, with direct sqlite3 calls for single rows and whole-file reads and writes for
// broken files. An in-memory log sink shows what the store reported.
std::string readFileText(const std::filesystem::path& path)
{
    const Bytes bytes = readFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void writeFileText(const std::filesystem::path& path, const std::string& text)
{
    writeFileBytes(path, Bytes(text.begin(), text.end()));
}

class SqliteWidgetStoreTest : public testing::Test {
protected:
    std::unique_ptr<SqliteWidgetStore> open()
    {
        auto store = SqliteWidgetStore::open(path, Logger("test.subsystem", "WidgetHost", sink));
        // Not an ASSERT, because GoogleTest allows fatal assertions only in functions returning
        // void. A failed open is therefore recorded with the store's error text and the caller
        // gets null.
        EXPECT_TRUE(store.has_value()) << (store ? "" : store.error());
        return store ? std::move(*store) : nullptr;
    }

    // Writes a row as another program (or a broken disk) might have left it.
    void insertRaw(const std::string& id, const char* record)
    {
        sqlite3* database = nullptr;
        // A store must have been opened at this path before, since sqlite3_open would create a
        // missing file but not the placed_widgets table.
        ASSERT_EQ(sqlite3_open(path.c_str(), &database), SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(database,
                           "INSERT INTO placed_widgets(id, placed, record) VALUES(?1, 100, ?2)", -1,
                           &statement, nullptr);
        sqlite3_bind_text(statement, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        if (record != nullptr) {
            sqlite3_bind_text(statement, 2, record, -1, SQLITE_TRANSIENT);
        } else {
            // A null record becomes a four-byte blob rather than SQL NULL, so the row holds a
            // value that is not text.
            sqlite3_bind_zeroblob(statement, 2, 4);
        }
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
        // The statement goes first: sqlite3_close refuses to close a connection that still has an
        // unfinalized statement.
        sqlite3_finalize(statement);
        sqlite3_close(database);
    }

    TemporaryDirectory directory;
    // Built from directory, so it must be declared after it. Nothing in the fixture makes the
    // subdirectory, which leaves that to opening the store.
    std::filesystem::path path = directory.path() / "pomiRadioWidget" / "widgets.sqlite3";
    std::shared_ptr<MemoryLogSink> sink = std::make_shared<MemoryLogSink>();
};

// The pair covers a negative coordinate with no entity set, and a larger position with one.
const PlacedWidget small{"one", "test.Fake", WidgetFamily::systemSmall, QPoint(10, -20),
                         WidgetConfiguration{}};
const PlacedWidget medium{"two", "test.Fake", WidgetFamily::systemMedium, QPoint(1500, 300),
                          WidgetConfiguration{"tokyoFM"}};

TEST_F(SqliteWidgetStoreTest, PlacedWidgetsSurviveReopeningInTheOrderTheyWerePlaced)
{
    {
        auto store = open();
        ASSERT_TRUE(store);
        EXPECT_TRUE(store->save(medium));
        EXPECT_TRUE(store->save(small));
        // Saving an id again updates its record but keeps its place. The saves are two, one, two,
        // and loading gives two, one, with the new position and entity.
        PlacedWidget moved = medium;
        moved.position = QPoint(40, 50);
        moved.configuration.entityId = "not a station, kept as written";
        EXPECT_TRUE(store->save(moved));
    }
    auto store = open();
    PlacedWidget moved = medium;
    moved.position = QPoint(40, 50);
    moved.configuration.entityId = "not a station, kept as written";
    EXPECT_THAT(store->load(), ElementsAre(moved, small));

    EXPECT_TRUE(store->remove("two"));
    // Opened while the first store is still alive, so the removal must already be visible to a
    // second one.
    EXPECT_THAT(open()->load(), ElementsAre(small));
    EXPECT_TRUE(sink->lines().empty());
}

TEST_F(SqliteWidgetStoreTest, ARecordItCannotUseIsSkippedWithALogLineAndKeptAsItIs)
{
    struct Row {
        const char* id;
        const char* record;
        const char* reason;
    };

    // Apart from the last, each record is unusable for the reason beside it; 1.5 is refused as a
    // position, not rounded. The last has every required field and is skipped for its extra ones,
    // with a nested field reported by its path, configuration.tint.
    const Row rows[] = {
        {"not-json", "{\"kind\":", "not a JSON object"},
        {"array", "[1,2]", "not a JSON object"},
        {"no-kind", R"({"family":"small","x":1,"y":2,"configuration":{}})", "no kind"},
        {"family", R"({"kind":"k","family":"large","x":1,"y":2,"configuration":{}})",
         "no known family"},
        {"position", R"({"kind":"k","family":"small","x":"1","y":2,"configuration":{}})",
         "no position"},
        {"fraction", R"({"kind":"k","family":"small","x":1.5,"y":2,"configuration":{}})",
         "no position"},
        {"configuration", R"({"kind":"k","family":"small","x":1,"y":2})", "no configuration"},
        {"entity", R"({"kind":"k","family":"small","x":1,"y":2,"configuration":{"entity":7}})",
         "an entity that is not text"},
        {"blob", nullptr, "no record text"},
        {"newer",
         R"({"kind":"k","family":"small","x":1,"y":2,"scale":2,"configuration":{"tint":1}})",
         "fields this build does not know: scale, configuration.tint"},
    };
    {
        // This first store creates the table the raw inserts need, and is gone again before they
        // run.
        auto store = open();
        ASSERT_TRUE(store->save(small));
        ASSERT_TRUE(store->save(medium));
    }
    for (const Row& row : rows) {
        insertRaw(row.id, row.record);
    }

    auto store = open();
    EXPECT_THAT(store->load(), ElementsAre(small, medium));
    const auto messages = sink->messages();
    // One message for each bad row and no more, so the two good rows were loaded without a log
    // line. The check below does not depend on the order of the messages.
    ASSERT_EQ(messages.size(), std::size(rows));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_THAT(messages, testing::Contains(std::string("Skipped widget record ") + row.id +
                                                ", left in the store: " + row.reason));
    }
    EXPECT_EQ(sink->lines().front().category, "WidgetHost");

    // Saving and removing the others leaves them as they were.
    EXPECT_TRUE(store->save(small));
    EXPECT_TRUE(store->remove(medium.id));
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &database), SQLITE_OK);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(database, "SELECT record FROM placed_widgets WHERE id = ?1", -1,
                           &statement, nullptr);
        sqlite3_bind_text(statement, 1, row.id, -1, SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
        // The blob row has no text to compare, so for it the test only requires that the row still
        // exists.
        if (row.record != nullptr) {
            EXPECT_EQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                      std::string(row.record));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(database);
}

TEST_F(SqliteWidgetStoreTest, ADamagedStoreIsSetAsideAndTheHostStartsEmpty)
{
    // A store whose second page (the table's) was overwritten, and a file that was never one.
    {
        auto store = open();
        ASSERT_TRUE(store->save(small));
    }
    // Read after the store above has been destroyed, so that the file is no longer in use when its
    // bytes are copied.
    std::string pages = readFileText(path);
    ASSERT_GE(pages.size(), 8192u);
    // Bytes 4096 to 8191 are the second page. The first page keeps its SQLite header, so the file
    // still looks like a database, unlike the 5000 letters in the other row.
    std::fill(pages.begin() + 4096, pages.begin() + 8192, '\xee');
    const std::string rows[] = {pages, std::string(5000, 'x')};
    // The same moment is passed to openForHost, so the test can work out the new file name itself.
    // It uses local time to the second: 09:00:05 on 22 December 2026 gives
    // ".damaged-20261222T090005".
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%S", &local);
    const std::filesystem::path aside = path.string() + ".damaged-" + stamp;

    for (const std::string& damaged : rows) {
        // Both rows use the same stamp and so the same name, which must be free again for the
        // second. Removing a file that does not exist is not an error here.
        std::filesystem::remove(aside);
        // A write-ahead log left beside the path would belong to the previous store, not to the
        // bytes written next.
        std::filesystem::remove(path.string() + "-wal");
        writeFileText(path, damaged);
        const Logger logger("test.subsystem", "WidgetHost", sink);

        SqliteWidgetStore::Opened opened = SqliteWidgetStore::openForHost(path, logger, now);

        ASSERT_TRUE(opened.store);
        EXPECT_EQ(opened.setAside, aside);
        EXPECT_EQ(opened.problem, std::nullopt);
        // The damaged file is moved byte for byte, so its content can still be examined.
        EXPECT_EQ(readFileText(aside), damaged);
        EXPECT_TRUE(opened.store->load().empty());
        // The save of the last round is what the check after the loop expects to load.
        EXPECT_TRUE(opened.store->save(medium));
        EXPECT_THAT(sink->messages().back(),
                    HasSubstr("Moved the damaged widget store aside to " + aside.string()));
    }
    // The new store is the one at the path now, and a sound one stays where it is.
    const Logger logger("test.subsystem", "WidgetHost", sink);
    SqliteWidgetStore::Opened again = SqliteWidgetStore::openForHost(path, logger, now);
    EXPECT_EQ(again.setAside, std::nullopt);
    EXPECT_THAT(again.store->load(), ElementsAre(medium));
}

TEST_F(SqliteWidgetStoreTest, AStoreThatCannotBeOpenedGivesWayToOneInMemory)
{
    // A plain file used as a directory makes the path impossible to open or create.
    writeFileText(directory.path() / "plain-file", "x");
    const Logger logger("test.subsystem", "WidgetHost", sink);

    SqliteWidgetStore::Opened opened =
        SqliteWidgetStore::openForHost(directory.path() / "plain-file" / "widgets.sqlite3", logger,
                                       std::chrono::system_clock::now());

    ASSERT_TRUE(opened.store);
    ASSERT_TRUE(opened.problem);
    EXPECT_THAT(*opened.problem, HasSubstr("cannot open the widget store"));
    EXPECT_TRUE(opened.store->save(small));
    EXPECT_THAT(opened.store->load(), ElementsAre(small));
    // SQLite's name for an in-memory database must not end up as a real file in the working
    // directory.
    EXPECT_FALSE(std::filesystem::exists(":memory:"));
}

TEST_F(SqliteWidgetStoreTest, AStoreThatCannotBeCreatedSaysWhy)
{
    // A directory already sits where the database file should be. Unlike openForHost, open gives
    // no substitute store and hands back the error.
    std::filesystem::create_directories(directory.path() / "taken");
    auto store = SqliteWidgetStore::open(directory.path() / "taken",
                                         Logger("test.subsystem", "WidgetHost", sink));
    ASSERT_FALSE(store.has_value());
    EXPECT_THAT(store.error(), HasSubstr("cannot open the widget store"));
}

} // namespace
