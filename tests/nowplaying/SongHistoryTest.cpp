// SPDX-License-Identifier: MIT
#include "SongHistory.h"

#include "ChildProcesses.h"
#include "FileSizeLimit.h"
#include "TemporaryDirectory.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace std::chrono_literals;

namespace {

// 03:00 UTC, which is 12:00 in Japan, in keeping with the default printed time of 12:01 below.
const RadioTime noon{std::chrono::sys_days{std::chrono::December / 22 / 2026} + 3h};

// The defaults let a test vary only the title; two songs built with the same title therefore share
// artist and printed time and can count as one airing. The cover is left unset.
RadioTrack song(std::string title, std::string artist = "ミナト ユウキ",
                std::string airedAt = "12:01")
{
    return {std::move(title), std::move(artist), std::move(airedAt), std::nullopt};
}

// Live is the default because it is the status whose readings are recorded.
RadioReading reading(RadioTrack track, RadioTime checkedAt, RadioStatus status = RadioStatus::live)
{
    return {.track = std::move(track),
            .checkedAt = checkedAt,
            .status = status,
            .detail = std::nullopt,
            .artwork = std::nullopt};
}

// Gives each test its own history file in a temporary directory, with helpers that report an error
// as a test failure and then return something harmless. Tests reach the file through SongHistory
// or, to set up states that class would not produce, through plain SQL.
class SongHistoryTest : public testing::Test {
protected:
    // On failure this records the error and returns null, so callers that go on to use the history
    // assert on the pointer first. Ownership moves to the caller, and dropping the pointer closes
    // the history.
    std::unique_ptr<SongHistory> openHistory()
    {
        auto history = SongHistory::open(m_path);
        EXPECT_TRUE(history) << (history ? "" : history.error());
        return history ? std::move(*history) : nullptr;
    }

    // A failed query is reported and then looks like an empty history, so the caller's comparison
    // can still run.
    std::vector<SongPlay> allPlays(const SongHistory& history, SongHistoryQuery query = {})
    {
        auto plays = history.plays(query);
        EXPECT_TRUE(plays) << (plays ? "" : plays.error());
        return plays ? *plays : std::vector<SongPlay>();
    }

    // Works on its own connection, past SongHistory. It may run before any history was opened, and
    // SQLite does not create missing directories, so the parent directory is made first.
    void executeRaw(const char* sql)
    {
        std::filesystem::create_directories(m_path.parent_path());
        sqlite3* database = nullptr;
        ASSERT_EQ(sqlite3_open(m_path.c_str(), &database), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(database, sql, nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(database);
        sqlite3_close(database);
    }

    TemporaryDirectory m_directory;
    // The "pomi" directory does not exist at the start, so opening a history has to create it.
    // This member is initialised from m_directory and must stay declared after it.
    std::filesystem::path m_path = m_directory.path() / "pomi" / "history.sqlite3";
};

std::vector<std::string> titles(const std::vector<SongPlay>& plays)
{
    std::vector<std::string> titles;
    for (const SongPlay& play : plays) {
        titles.push_back(play.title);
    }
    return titles;
}

} // namespace

TEST_F(SongHistoryTest, RecordsEachAiringOfASongOnce)
{
    struct Seen {
        RadioStation station;
        RadioReading reading;
    };

    struct Row {
        const char* name;
        std::vector<Seen> seen;
        std::vector<std::string> titles;
    };

    const auto live = [](RadioTrack track, RadioTime at) {
        return Seen{RadioStation::jWave, reading(std::move(track), at)};
    };
    // An airing is told apart by station, song, printed time and how far apart the sightings are.
    // Seeing "A" 12:01 again two minutes later adds nothing, while the same 12:01 a day later is a
    // new play, as is "A" at 12:09 after another song. Readings that are not live, or that have no
    // track, leave no play.
    const Row rows[] = {
        {"a new song", {live(song("A"), noon)}, {"A"}},
        {"the same song in later readings",
         {live(song("A"), noon), live(song("A"), noon + 2min)},
         {"A"}},
        {"a song, another, the first again",
         {live(song("A"), noon), live(song("B"), noon + 4min),
          live(song("A", "ミナト ユウキ", "12:09"), noon + 8min)},
         {"A", "B", "A"}},
        {"the same printed time a day later",
         {live(song("A"), noon), live(song("A"), noon + 24h)},
         {"A", "A"}},
        {"one song on two stations",
         {live(song("A"), noon), {RadioStation::interFM, reading(song("A"), noon + 1min)}},
         {"A", "A"}},
        {"readings that are not on air",
         {{RadioStation::jWave, reading(song("last"), noon, RadioStatus::lastKnown)},
          {RadioStation::jWave, reading(song("demo"), noon, RadioStatus::demo)},
          {RadioStation::jWave, reading(song("loading"), noon, RadioStatus::loading)},
          {RadioStation::jWave,
           RadioReading{std::nullopt, noon, RadioStatus::live, std::nullopt, std::nullopt}}},
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs an empty history. The one from the previous row was closed at the end of
        // its iteration, so the directory can be removed with the file in it.
        std::filesystem::remove_all(m_path.parent_path());
        auto history = openHistory();
        ASSERT_TRUE(history);
        for (const Seen& seen : row.seen) {
            // True is expected for the ignored readings as well: having nothing to record is not a
            // failure.
            EXPECT_TRUE(history->record(seen.station, seen.reading));
        }
        std::vector<std::string> oldestFirst = titles(allPlays(*history));
        // Plays come back newest first, while the rows list titles in the order they were heard.
        std::reverse(oldestFirst.begin(), oldestFirst.end());
        EXPECT_EQ(oldestFirst, row.titles);
    }
}

TEST_F(SongHistoryTest, KeepsFirstAndLastSightingAndTheCover)
{
    auto history = openHistory();
    ASSERT_TRUE(history);
    RadioTrack withCover = song("A");
    withCover.artworkURL = "https://cdn.example/image/0123456789abcdef0123456789abcdef01234567";
    history->record(RadioStation::jWave, reading(song("A"), noon));
    history->record(RadioStation::jWave, reading(withCover, noon + 3min));
    // This sighting arrives last but is older than the one before and has no cover. It must
    // neither pull the last sighting back from noon + 3 min nor erase the known artwork URL.
    history->record(RadioStation::jWave, reading(song("A"), noon + 1min));

    const std::vector<SongPlay> expected{{RadioStation::jWave, "A", "ミナト ユウキ", "12:01",
                                          withCover.artworkURL, noon, noon + 3min}};
    EXPECT_EQ(allPlays(*history), expected);
}

TEST_F(SongHistoryTest, QueriesFilterByStationTimeAndFoldedTextNewestFirst)
{
    auto history = openHistory();
    ASSERT_TRUE(history);
    history->record(RadioStation::jWave, reading(song("City Light", "Harbors"), noon));
    history->record(RadioStation::tokyoFM, reading(song("シティライト", "ﾊｰﾊﾞｰｽﾞ"), noon + 5min));
    // The artist is in full-width letters with two spaces, so it matches only if the stored text
    // is folded as well as the search text.
    history->record(RadioStation::jWave, reading(song("Morning", "Ｃｉｔｙ  Band"), noon + 10min));

    struct Row {
        const char* name;
        SongHistoryQuery query;
        std::vector<std::string> titles;
    };

    // The search covers title and artist: "CITY" finds "City Light" by its title and "Morning" by
    // its artist. The since bound is inclusive, as the play at exactly noon + 5 min is kept, and a
    // limit keeps the newest plays.
    const std::vector<Row> rows = {
        {"everything", {}, {"Morning", "シティライト", "City Light"}},
        {"one station", {.station = RadioStation::jWave}, {"Morning", "City Light"}},
        {"since", {.since = noon + 5min}, {"Morning", "シティライト"}},
        {"limit", {.limit = 1}, {"Morning"}},
        {"case and width folded", {.search = "CITY"}, {"Morning", "City Light"}},
        {"white space folded", {.search = "ｃｉｔｙ band"}, {"Morning"}},
        {"half-width katakana", {.search = "ハーバーズ"}, {"シティライト"}},
        {"no match", {.search = "nothing"}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(titles(allPlays(*history, row.query)), row.titles);
    }
}

TEST_F(SongHistoryTest, BringsAnOlderFileUpToDateAndRefusesANewerOne)
{
    // Builds a version 1 file by hand with one play whose title is in full-width capitals. Times
    // are stored in milliseconds, so a last_seen of 2000 reads back as 2 s.
    executeRaw("CREATE TABLE plays(id INTEGER PRIMARY KEY, station TEXT NOT NULL,"
               " title TEXT NOT NULL, artist TEXT NOT NULL, aired_at TEXT NOT NULL,"
               " artwork_url TEXT, first_seen INTEGER NOT NULL, last_seen INTEGER NOT NULL);"
               "CREATE INDEX plays_by_station ON plays(station, last_seen);"
               "INSERT INTO plays VALUES(1, 'tokyoFM', 'ＭＯＲＮＩＮＧ', 'x', '09:00', NULL,"
               " 1000, 2000);"
               "PRAGMA user_version = 1;");
    {
        auto history = openHistory();
        ASSERT_TRUE(history);
        // Finding the old row by "morning" shows that the upgrade also made plays already in the
        // file searchable by folded text.
        const std::vector<SongPlay> plays = allPlays(*history, {.search = "morning"});
        ASSERT_EQ(plays.size(), 1U);
        EXPECT_EQ(plays[0].station, RadioStation::tokyoFM);
        EXPECT_EQ(plays[0].lastSeen, RadioTime(2s));
    }

    // The history above was closed with its block, so the version can now be raised beyond what
    // the code accepts.
    executeRaw("PRAGMA user_version = 3");
    auto newer = SongHistory::open(m_path);
    ASSERT_FALSE(newer);
    EXPECT_NE(newer.error().find("newer version"), std::string::npos) << newer.error();
    // Back at version 2 the file opens again with its play, which shows that the refused attempt
    // left the data alone.
    executeRaw("PRAGMA user_version = 2");
    auto again = openHistory();
    ASSERT_TRUE(again);
    EXPECT_EQ(allPlays(*again).size(), 1U);
}

TEST_F(SongHistoryTest, OpeningAnUpToDateFileWritesNothing)
{
    // The returned history is dropped at once, so this only creates the file and closes it again.
    openHistory();
    // Another connection keeps the write-ahead log in place, so that any write shows in it.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.c_str(), &reader), SQLITE_OK);
    // Opening an SQLite database does not read the file yet; this query makes the connection
    // really use the database and its log.
    ASSERT_EQ(sqlite3_exec(reader, "SELECT count(*) FROM plays", nullptr, nullptr, nullptr),
              SQLITE_OK);
    const std::filesystem::path log = m_path.string() + "-wal";
    ASSERT_EQ(std::filesystem::file_size(log), 0U);

    auto history = openHistory();

    EXPECT_EQ(std::filesystem::file_size(log), 0U);
    // The counter-check: a real record makes the log grow, so a size of zero above does mean that
    // nothing was written.
    EXPECT_TRUE(history->record(RadioStation::jWave, reading(song("夜明け"), noon)));
    EXPECT_GT(std::filesystem::file_size(log), 0U);
    sqlite3_close(reader);
}

TEST_F(SongHistoryTest, AFailedRecordReachesTheFailureHandlerWithItsReason)
{
    auto history = openHistory();
    std::vector<std::string> failures;
    history->setRecordFailureHandler(
        [&failures](const std::string& reason) { failures.push_back(reason); });
    // One record succeeds first, so the later failure can only come from the limit and not from
    // opening or setting up the file.
    ASSERT_TRUE(history->record(RadioStation::jWave, reading(song("朝の歌"), noon)));

    // Kept outside the block so that the result outlives the limit and the checks run after it is
    // gone. It starts as true so that only a failed record can turn it false.
    bool recorded = true;
    {
        // The disk fills up while the program runs.
        const FileSizeLimit limit(1);
        recorded = history->record(RadioStation::jWave, reading(song("夜の歌"), noon + 1h));
    }

    EXPECT_FALSE(recorded);
    // One failed record must reach the handler once, with the reason behind the fixed prefix.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_TRUE(failures[0].starts_with("cannot write the song history: ")) << failures[0];
    // The song recorded before the failure must still be readable.
    EXPECT_EQ(allPlays(*history).size(), 1u);
}

TEST_F(SongHistoryTest, PrunesPlaysLastSeenBeforeTheCutoff)
{
    {
        auto history = openHistory();
        ASSERT_TRUE(history);
        // With the cutoff 90 days before noon, the play seen 91 days before goes and the one seen
        // 89 days before stays, so exactly one is removed.
        history->record(RadioStation::jWave, reading(song("old"), noon - 91 * 24h));
        history->record(RadioStation::jWave, reading(song("kept"), noon - 89 * 24h));
        const auto removed = history->prune(noon - 90 * 24h);
        ASSERT_TRUE(removed);
        EXPECT_EQ(*removed, 1U);
        // A second expired play is added after the first prune, so that the background prune has
        // something of its own to remove before the history closes.
        history->record(RadioStation::jWave, reading(song("older"), noon - 200 * 24h));
        history->pruneInBackground(noon - 90 * 24h);
    }
    // Closing waited for the background prune.
    auto history = openHistory();
    ASSERT_TRUE(history);
    EXPECT_EQ(titles(allPlays(*history)), std::vector<std::string>{"kept"});
}

TEST_F(SongHistoryTest, ProcessesSeeingOneSongAtOnceRecordItOnce)
{
    constexpr int writers = 6;
    // Every child sees the same song one second after the previous writer, from noon to noon + 5
    // s, in no fixed order of arrival. Whatever the order, one play must remain, with the latest
    // of these times as its last sighting.
    runTogetherInChildren(writers, [this](int writer) {
        // Each process opens the file itself, because an SQLite connection must not be carried
        // across a fork. No file exists yet, so the children also compete to create it.
        auto history = SongHistory::open(m_path);
        const RadioReading seen = reading(song("A"), noon + std::chrono::seconds(writer));
        return history && (*history)->record(RadioStation::jWave, seen) ? 0 : 1;
    });
    auto history = openHistory();
    ASSERT_TRUE(history);
    const std::vector<SongPlay> plays = allPlays(*history);
    ASSERT_EQ(plays.size(), 1U);
    // Whoever came first made the play; everyone else only saw it again.
    EXPECT_EQ(plays[0].lastSeen, noon + std::chrono::seconds(writers - 1));
}

TEST(SongHistorySettings, RetentionIsNinetyDaysUnlessSetToWholeDays)
{
    struct Row {
        const char* name;
        Variables variables;
        std::optional<std::chrono::days> retention;
    };

    // Unset and empty both give 90 days. Zero, trailing text as in "7d" and a number too large are
    // errors, not a reason to fall back to the default.
    const Row rows[] = {
        {"unset", {}, std::chrono::days(90)},
        {"empty", {{"POMIRADIO_HISTORY_DAYS", ""}}, std::chrono::days(90)},
        {"set", {{"POMIRADIO_HISTORY_DAYS", "7"}}, std::chrono::days(7)},
        {"zero", {{"POMIRADIO_HISTORY_DAYS", "0"}}, std::nullopt},
        {"not a number", {{"POMIRADIO_HISTORY_DAYS", "7d"}}, std::nullopt},
        {"too large", {{"POMIRADIO_HISTORY_DAYS", "99999999999"}}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto retention = historyRetention(environmentOf(row.variables));
        // An error becomes nullopt, so that valid and refused settings can be compared in one
        // column.
        EXPECT_EQ(retention ? std::optional(*retention) : std::nullopt, row.retention);
    }
}
