// SPDX-License-Identifier: MIT
#include "SongHistory.h"

#include <cstdlib>
#include <filesystem>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

using namespace std::chrono_literals;

// A folder of its own under /tmp, removed at the end.
class TemporaryDirectory {
public:
    TemporaryDirectory()
    {
        // mkdtemp writes the chosen name over the X's, so it needs a writable buffer, and the path
        // is taken from it afterwards.
        std::string pattern = "/tmp/pomi-bench-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        m_path = pattern;
    }

    // The benchmarks declare the folder before the history, so the history is destroyed first and
    // its file removed after.
    ~TemporaryDirectory() { std::filesystem::remove_all(m_path); }

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// A fixed instant instead of the current time, so that each run writes the same times.
const RadioTime start{std::chrono::sys_days{std::chrono::September / 1 / 2026}};

RadioReading liveReading(std::string title, RadioTime checkedAt)
{
    return {RadioTrack{std::move(title), "ミナト ユウキ & ザ・ハーバーズ", "14:38",
                       "https://cdn.example/image/0123456789abcdef0123456789abcdef01234567"},
            checkedAt, RadioStatus::live, std::nullopt, std::nullopt};
}

// A failed open becomes null. The file name is the one that the search benchmark passes to
// fillHistory.
std::unique_ptr<SongHistory> openHistory(const TemporaryDirectory& directory)
{
    auto history = SongHistory::open(directory.path() / "history.sqlite3");
    return history ? std::move(*history) : nullptr;
}

// What a reading adds when it records: the common case sees the song already on air.
void BM_HistoryRecordSongSeenAgain(benchmark::State& state)
{
    TemporaryDirectory directory;
    auto history = openHistory(directory);
    RadioTime seen = start;
    for (auto _ : state) {
        // Only the time moves on; title, artist and airing time stay the same, so just the first
        // iteration meets an empty history.
        seen += 90s;
        benchmark::DoNotOptimize(
            history->record(RadioStation::jWave, liveReading("夜明けの&ラジオ☆ スター", seen)));
    }
}

// The counter makes each title new, so the history grows as the run goes on.
void BM_HistoryRecordNewSong(benchmark::State& state)
{
    TemporaryDirectory directory;
    auto history = openHistory(directory);
    RadioTime seen = start;
    std::int64_t count = 0;
    for (auto _ : state) {
        seen += 4min;
        benchmark::DoNotOptimize(history->record(
            RadioStation::jWave, liveReading("曲 " + std::to_string(++count), seen)));
    }
}

// 100,000 plays: about three months of all three stations.
void fillHistory(const std::filesystem::path& path)
{
    // The rows bypass SongHistory and go in through a second connection. Nothing here creates the
    // plays table, so the history must have been opened before.
    sqlite3* database = nullptr;
    sqlite3_open(path.c_str(), &database);
    // One transaction for all rows; otherwise each insert would be a commit of its own, 100,000 in
    // all.
    sqlite3_exec(database, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(database,
                       "INSERT INTO plays(station, title, artist, aired_at, first_seen,"
                       " last_seen, folded) VALUES(?1, ?2, ?3, '14:38', ?4, ?4, ?5)",
                       -1, &insert, nullptr);
    const char* stations[] = {"jWave", "tokyoFM", "interFM"};
    for (int play = 0; play < 100'000; ++play) {
        const std::string title = "Song Number " + std::to_string(play) + " 夜明けのラジオ";
        const std::string artist = "Artist " + std::to_string(play % 977);
        // Written out by hand in lower case, title and artist parted by a newline, for the search
        // to match.
        const std::string folded = "song number " + std::to_string(play) +
                                   " 夜明けのラジオ\nartist " + std::to_string(play % 977);
        // The station names are literals that outlive the statement; the strings built in this
        // pass do not, so SQLite is told to copy them.
        sqlite3_bind_text(insert, 1, stations[play % 3], -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, title.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, artist.c_str(), -1, SQLITE_TRANSIENT);
        // Milliseconds since the epoch, plays 4 minutes apart: play 3 is at 12 minutes. The
        // statement uses ?4 for both first_seen and last_seen.
        sqlite3_bind_int64(insert, 4,
                           std::chrono::duration_cast<std::chrono::milliseconds>(
                               (start + play * 4min).time_since_epoch())
                               .count());
        sqlite3_bind_text(insert, 5, folded.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        // A stepped statement must be reset before it can take the next row's values.
        sqlite3_reset(insert);
    }
    // Finalized before the close, which sqlite3_close refuses while a statement is open.
    sqlite3_finalize(insert);
    sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(database);
}

// pomi history --search: the folding of the search text, the scan and the matching plays.
void BM_HistorySearch100kPlays(benchmark::State& state)
{
    TemporaryDirectory directory;
    auto history = openHistory(directory);
    fillHistory(directory.path() / "history.sqlite3");
    for (auto _ : state) {
        const auto plays = history->plays({.search = "ARTIST 976"});
        // Artist 976 belongs to plays 976, 1953 and so on in steps of 977 up to 99,653, which
        // makes 102. Changing the number of plays or the divisor changes this count.
        if (!plays || plays->size() != 102) {
            state.SkipWithError("the search found the wrong plays");
            break;
        }
        benchmark::DoNotOptimize(plays);
    }
}

} // namespace

BENCHMARK(BM_HistoryRecordSongSeenAgain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HistoryRecordNewSong)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HistorySearch100kPlays)->Unit(benchmark::kMillisecond);
