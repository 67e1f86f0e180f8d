// SPDX-License-Identifier: MIT
#include "SqliteDefaultsStore.h"

#include "ChildProcesses.h"
#include "TemporaryDirectory.h"

#include <atomic>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// Exercises the SQLite-backed settings store: its values and their two kinds, where its file lies
// and who may read it, and its behaviour under threads and processes. Most tests open a store
// through this helper, which reports the error as a test failure and returns null, so callers
// assert on the pointer before using it. Writes return true on success and reads return an
// optional, which keeps a missing value apart from an empty one. The concurrent tests share one
// key and recognise whole values by their content.
std::unique_ptr<SqliteDefaultsStore> openStore(const std::filesystem::path& path)
{
    auto store = SqliteDefaultsStore::open(path);
    if (!store) {
        ADD_FAILURE() << store.error();
        return nullptr;
    }
    return std::move(*store);
}

// A value whose every byte names its writer, so a torn read shows as mixed bytes or a wrong size.
Bytes valueOfWriter(int writer)
{
    // Both size and content depend on the writer: writer 3 gives 20000 + 3 * 997 = 22991 bytes of
    // value 3. A value cut short or pieced together from two writers thus matches none.
    return Bytes(static_cast<std::size_t>(20000 + writer * 997), static_cast<std::uint8_t>(writer));
}

bool isWholeValueOfSomeWriter(const Bytes& value, int writers)
{
    // This check must come first, as front() on an empty vector is undefined.
    if (value.empty()) {
        return false;
    }
    const int writer = value.front();
    return writer < writers && value == valueOfWriter(writer);
}

class SqliteDefaultsStoreTest : public testing::Test {
protected:
    TemporaryDirectory m_directory;
    // Initialised from m_directory, so it must stay declared after it. The pomiOnAir folder does
    // not exist yet; opening the store has to make it.
    std::filesystem::path m_path = m_directory.path() / "pomiOnAir" / "defaults.sqlite3";
};

TEST_F(SqliteDefaultsStoreTest, StoresTextAndDataIncludingEmptyValues)
{
    auto store = openStore(m_path);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->data("missing"), std::nullopt);
    EXPECT_EQ(store->text("missing"), std::nullopt);

    // The zero bytes would cut the value short if it were handled as a C string anywhere on its
    // way.
    const Bytes binary{0x00, 0xff, 0x00, 0x7f};
    ASSERT_TRUE(store->setData("binary", binary));
    ASSERT_TRUE(store->setData("empty-binary", {}));
    ASSERT_TRUE(store->setText("text", "東京 \t\n"));
    ASSERT_TRUE(store->setText("empty-text", ""));

    EXPECT_EQ(store->data("binary"), binary);
    EXPECT_EQ(store->data("empty-binary"), Bytes{});
    EXPECT_EQ(store->text("text"), "東京 \t\n");
    EXPECT_EQ(store->text("empty-text"), "");

    ASSERT_TRUE(store->setData("binary", {0x01}));
    EXPECT_EQ(store->data("binary"), Bytes{0x01});
}

TEST_F(SqliteDefaultsStoreTest, ReadingTheOtherKindGivesNothingAndKeepsTheValue)
{
    auto store = openStore(m_path);
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->setText("as-text", "tokyoFM"));
    // These bytes are the letters "to", so the kind must come from how the value was stored and
    // not from what it looks like.
    ASSERT_TRUE(store->setData("as-data", {0x74, 0x6f}));
    ASSERT_TRUE(store->setData("as-empty-data", {}));

    EXPECT_EQ(store->data("as-text"), std::nullopt);
    EXPECT_EQ(store->text("as-data"), std::nullopt);
    // Empty data must not pass for empty text, although both have no bytes.
    EXPECT_EQ(store->text("as-empty-data"), std::nullopt);

    EXPECT_EQ(store->text("as-text"), "tokyoFM");
    EXPECT_EQ(store->data("as-data"), (Bytes{0x74, 0x6f}));
    EXPECT_EQ(store->data("as-empty-data"), Bytes{});

    // Writing one kind replaces a value of the other.
    ASSERT_TRUE(store->setData("as-text", {0x01}));
    EXPECT_EQ(store->text("as-text"), std::nullopt);
    EXPECT_EQ(store->data("as-text"), Bytes{0x01});
}

TEST_F(SqliteDefaultsStoreTest, ValuesSurviveReopening)
{
    {
        // The inner block destroys the first store, so the reads below can come only from the
        // file.
        auto store = openStore(m_path);
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->setText("selected-radio-station", "interFM"));
        ASSERT_TRUE(store->setData("last-radio-track.v1", {0x7b, 0x7d}));
        ASSERT_TRUE(store->setData("empty", {}));
    }
    auto reopened = openStore(m_path);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->text("selected-radio-station"), "interFM");
    EXPECT_EQ(reopened->data("last-radio-track.v1"), (Bytes{0x7b, 0x7d}));
    EXPECT_EQ(reopened->data("empty"), Bytes{});
}

TEST(SqliteDefaultsStorePath, FollowsXdgConfigHome)
{
    struct Row {
        const char* name;
        std::map<std::string, std::string> variables;
        std::filesystem::path expected;
    };

    const Row rows[] = {
        {"absolute XDG_CONFIG_HOME",
         {{"XDG_CONFIG_HOME", "/srv/config"}, {"HOME", "/home/ayu"}},
         "/srv/config/pomiRadioWidget/defaults.sqlite3"},
        {"relative XDG_CONFIG_HOME is ignored",
         {{"XDG_CONFIG_HOME", "config"}, {"HOME", "/home/ayu"}},
         "/home/ayu/.config/pomiRadioWidget/defaults.sqlite3"},
        {"empty XDG_CONFIG_HOME is ignored",
         {{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/ayu"}},
         "/home/ayu/.config/pomiRadioWidget/defaults.sqlite3"},
        {"unset XDG_CONFIG_HOME",
         {{"HOME", "/home/ayu"}},
         "/home/ayu/.config/pomiRadioWidget/defaults.sqlite3"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Unlike processEnvironment, this hands an empty variable through as an empty string, so
        // the row with an empty XDG_CONFIG_HOME tests that the path function itself ignores it.
        const Environment environment = [&row](std::string_view name) {
            auto found = row.variables.find(std::string(name));
            return found == row.variables.end() ? std::nullopt
                                                : std::optional<std::string>(found->second);
        };
        EXPECT_EQ(SqliteDefaultsStore::pathForProgram("pomiRadioWidget", environment),
                  row.expected);
    }
}

TEST_F(SqliteDefaultsStoreTest, OpenCreatesMissingFolders)
{
    const std::filesystem::path nested = m_directory.path() / "a" / "b" / "defaults.sqlite3";
    auto store = openStore(nested);
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->setText("key", "value"));
    EXPECT_TRUE(std::filesystem::is_regular_file(nested));
}

TEST_F(SqliteDefaultsStoreTest, TheStoreItsJournalsAndItsFoldersAreTheUsersAlone)
{
    const std::filesystem::path nested =
        m_directory.path() / "config" / "pomi" / "defaults.sqlite3";
    auto store = openStore(nested);
    ASSERT_TRUE(store);
    // The journal files exist while the store is open and has written.
    ASSERT_TRUE(store->setText("key", "value"));

    using std::filesystem::perms;
    // Masking with perms::all keeps the nine read, write and execute bits and leaves out set-ID
    // and sticky bits, which a parent folder may pass on.
    const auto mode = [](const std::filesystem::path& path) {
        return std::filesystem::status(path).permissions() & perms::all;
    };
    // The empty suffix is the database itself; -wal and -shm are the files SQLite keeps beside it
    // in write-ahead logging mode.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::filesystem::path file = nested.string() + suffix;
        SCOPED_TRACE(file);
        ASSERT_TRUE(std::filesystem::exists(file));
        EXPECT_EQ(mode(file), perms::owner_read | perms::owner_write);
    }
    // Both folders made on the way to the file must be closed to others, not just the innermost.
    EXPECT_EQ(mode(nested.parent_path()), perms::owner_all);
    EXPECT_EQ(mode(nested.parent_path().parent_path()), perms::owner_all);
}

TEST_F(SqliteDefaultsStoreTest, AStoreOpenedToReadKeepsItsValuesAndRefusesWrites)
{
    // A "?" and a "%" in the path, which the read-only open spells as a URI.
    const std::filesystem::path path = m_directory.path() / "odd?name%41" / "defaults.sqlite3";
    // The temporary store is destroyed at the end of this statement, so the value is on disk and
    // the file closed before it is opened for reading.
    ASSERT_TRUE(openStore(path)->setText("selected-radio-station", "tokyoFM"));

    // Put into a URI unescaped, the question mark would begin the query and %41 would decode to
    // "A", so a different file would be named.
    const std::unique_ptr<SqliteDefaultsStore> store = SqliteDefaultsStore::openToRead(path);

    ASSERT_TRUE(store);
    EXPECT_EQ(store->text("selected-radio-station"), "tokyoFM");
    EXPECT_FALSE(store->setText("selected-radio-station", "interFM"));
    EXPECT_FALSE(store->setData("last-radio-track.v1", Bytes{1}));
    EXPECT_EQ(openStore(path)->text("selected-radio-station"), "tokyoFM");
    // Opening to read must not start a new store: a missing file gives null.
    EXPECT_FALSE(SqliteDefaultsStore::openToRead(m_directory.path() / "missing.sqlite3"));
}

TEST_F(SqliteDefaultsStoreTest, OpenFailsWithThePathForAnUnusableLocation)
{
    const std::filesystem::path file = m_directory.path() / "plain-file";
    std::ofstream(file) << "not a folder";
    const std::filesystem::path folder = m_directory.path() / "a-folder";
    std::filesystem::create_directory(folder);
    const std::filesystem::path notADatabase = m_directory.path() / "garbage.sqlite3";
    // The unnamed stream closes at the end of the statement, so all 4096 bytes are in the file
    // before the store tries to open it.
    std::ofstream(notADatabase) << std::string(4096, 'x');

    // Three ways to fail: a folder would have to be made beneath a plain file, the path is itself
    // a folder, and the file is not a database.
    for (const std::filesystem::path& path : {file / "defaults.sqlite3", folder, notADatabase}) {
        SCOPED_TRACE(path);
        auto store = SqliteDefaultsStore::open(path);
        ASSERT_FALSE(store);
        EXPECT_THAT(store.error(), testing::HasSubstr(path.string()));
    }
}

TEST_F(SqliteDefaultsStoreTest, ThreadsSharingOneStoreSeeOnlyWholeValues)
{
    auto store = openStore(m_path);
    ASSERT_TRUE(store);
    constexpr int writers = 6;
    constexpr int rounds = 150;
    // Counted atomically because all six threads add to it; the total is checked once, after they
    // have ended.
    std::atomic<int> failures{0};
    std::vector<std::jthread> threads;
    for (int writer = 0; writer < writers; ++writer) {
        // The writer number is captured by value, since the loop changes its variable while the
        // threads run.
        threads.emplace_back([&, writer] {
            for (int round = 0; round < rounds; ++round) {
                if (!store->setData("shared", valueOfWriter(writer))) {
                    ++failures;
                }
                // Another thread may have written in between, so the value read need not be this
                // writer's own; it just has to be whole.
                auto read = store->data("shared");
                if (!read || !isWholeValueOfSomeWriter(*read, writers)) {
                    ++failures;
                }
            }
        });
    }
    // Joins the threads by destroying them, before the counter and the final value are read.
    threads.clear();
    EXPECT_EQ(failures.load(), 0);
    auto last = store->data("shared");
    ASSERT_TRUE(last);
    EXPECT_TRUE(isWholeValueOfSomeWriter(*last, writers));
}

// Each child opens the same new file at the same moment, as several widget instances of one
// program do, then writes and reads; its exit code counts what went wrong.
int runChild(const std::filesystem::path& path, int writer, int writers)
{
    auto store = SqliteDefaultsStore::open(path);
    if (!store) {
        return 101;
    }
    int failures = 0;
    // A round adds at most two failures and the loop stops at 99, so the result never exceeds 100.
    // That keeps 101 free to mean that opening failed, and all results fit into the eight bits of
    // an exit status.
    for (int round = 0; round < 100 && failures < 99; ++round) {
        if (!(*store)->setData("shared", valueOfWriter(writer))) {
            ++failures;
        }
        auto value = (*store)->data("shared");
        if (!value || !isWholeValueOfSomeWriter(*value, writers)) {
            ++failures;
        }
    }
    return failures;
}

TEST_F(SqliteDefaultsStoreTest, ProcessesOpeningAndWritingOneNewFileAllSucceed)
{
    constexpr int writers = 6;
    // The parent has not opened the file yet: the children must race to create it, and an SQLite
    // connection must not be carried across a fork.
    runTogetherInChildren(writers,
                          [this](int writer) { return runChild(m_path, writer, writers); });
    auto store = openStore(m_path);
    ASSERT_TRUE(store);
    auto last = store->data("shared");
    ASSERT_TRUE(last);
    // Which child wrote last is left to chance, so the test accepts the whole value of whichever
    // it was.
    EXPECT_TRUE(isWholeValueOfSomeWriter(*last, writers));
}

} // namespace
