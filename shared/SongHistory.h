// SPDX-License-Identifier: MIT
#pragma once

#include "Environment.h"
#include "RadioReading.h"
#include "RadioStation.h"
#include "SqliteDatabase.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// One airing of a song as the programs saw it: first and last time a live reading named it.
struct SongPlay {
    RadioStation station = RadioStation::jWave;
    std::string title;
    std::string artist;
    // As the page prints it ("14:38", JST).
    std::string airedAt;
    std::optional<std::string> artworkURL;
    RadioTime firstSeen;
    RadioTime lastSeen;

    bool operator==(const SongPlay&) const = default;
};

struct SongHistoryQuery {
    std::optional<RadioStation> station = std::nullopt;
    // Plays last seen at or after this time.
    std::optional<RadioTime> since = std::nullopt;
    // Matched against title and artist, both folded the way foldedText folds; empty matches all.
    std::string search = {};
    // Nothing: every match.
    std::optional<std::size_t> limit = std::nullopt;
};

// The songs every program of this project has seen on air, kept in one SQLite file that the
// application, each widget timeline and pomi write at the same time. A history that cannot be
// opened or written costs the history only: recording never changes a reading.
class SongHistory {
public:
    // The layout written by this build. Older files are brought up to it when opened; a file
    // from a newer build is refused and left untouched.
    static constexpr int schemaVersion = 2;

    static std::expected<std::unique_ptr<SongHistory>, std::string>
    open(const std::filesystem::path& path);
    // $XDG_DATA_HOME/pomi/history.sqlite3 (~/.local/share when the variable is unset).
    static std::filesystem::path defaultPath(const Environment& environment);

    // Waits for a background prune that is still running.
    ~SongHistory();
    SongHistory(const SongHistory&) = delete;
    SongHistory& operator=(const SongHistory&) = delete;

    // Adds a play for a live reading's song that this station has not aired within the last
    // twelve hours at the same printed time, or moves the last-seen time of the one it has.
    // Readings of any other status, or without a track, are not songs on air and are ignored.
    // False when the write failed, which the failure handler hears of too.
    bool record(RadioStation station, const RadioReading& reading);

    // When the airing that a recorded live reading belongs to was first seen: the same for every
    // reading of one airing, in every program and across restarts. Nothing for a reading that
    // is not live or was not recorded.
    std::optional<RadioTime> airingStart(RadioStation station, const RadioReading& reading) const;

    // Called with the reason whenever a record fails, on the recording thread. Set it before
    // the history is shared with other threads.
    using RecordFailureHandler = std::function<void(const std::string& reason)>;
    void setRecordFailureHandler(RecordFailureHandler handler);

    // Newest first.
    std::expected<std::vector<SongPlay>, std::string> plays(const SongHistoryQuery& query) const;

    // Removes the plays last seen before the cutoff; the number removed.
    std::expected<std::size_t, std::string> prune(RadioTime cutoff);
    // The same on a thread of its own, so no reading waits for it. A prune still running makes
    // this call do nothing.
    void pruneInBackground(RadioTime cutoff);

private:
    explicit SongHistory(Sqlite::Database database);

    Sqlite::Database m_database;
    // One statement or transaction at a time on the shared connection.
    mutable std::mutex m_mutex;
    std::mutex m_prunerMutex;
    std::atomic<bool> m_pruning = false;
    RecordFailureHandler m_recordFailed;
    // Last, so that it is joined before anything it uses goes away.
    std::jthread m_pruner;
};

// How long plays are kept: POMIRADIO_HISTORY_DAYS (a whole number of days, at least 1), 90 days
// when unset or empty; an error naming the variable for any other value.
std::expected<std::chrono::days, std::string> historyRetention(const Environment& environment);

// The program's history at its default place, with plays older than the retention pruned in the
// background; why not when it cannot be opened or the retention setting is unusable.
std::expected<std::shared_ptr<SongHistory>, std::string>
openSongHistory(const Environment& environment, RadioTime now);
