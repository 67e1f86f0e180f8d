// SPDX-License-Identifier: MIT
#include "SongHistory.h"

#include "TextFolding.h"
#include "XdgPaths.h"

#include <charconv>

#include <sqlite3.h>

namespace {

using Sqlite::prepare;
using Sqlite::Statement;

// The same song at the same printed time within this span is one airing; the printed clock time
// comes round again a day later at the earliest.
constexpr std::chrono::hours sameAiring{12};

// Used when POMIRADIO_HISTORY_DAYS is unset or empty.
constexpr std::chrono::days defaultRetention{90};

// Times are stored as whole milliseconds since the system clock's epoch; any finer part is cut
// off. Stored times and query bounds both go through here, so they compare in the same unit.
std::int64_t milliseconds(RadioTime time)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

RadioTime timeOf(std::int64_t milliseconds)
{
    return RadioTime(
        std::chrono::duration_cast<RadioTime::duration>(std::chrono::milliseconds(milliseconds)));
}

// The newline keeps a match from running from the title into the artist: "ab" and "cd" become two
// lines, so a search for "bc" finds nothing. The second migration builds the same text in SQL, so
// the two must change together.
std::string searchText(std::string_view title, std::string_view artist)
{
    return foldedText(title) + "\n" + foldedText(artist);
}

// Asks for the text before its length, because sqlite3_column_bytes then counts the bytes of that
// UTF-8 text. NULL becomes an empty string, so a caller that must tell the two apart checks the
// column type first.
std::string columnText(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text == nullptr
               ? std::string()
               : std::string(text,
                             static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

// Runs every statement in the text, which lets one migration step hold several. Only the result
// code comes back; the message stays with the connection for sqlite3_errmsg.
int execute(sqlite3* database, const char* sql)
{
    return sqlite3_exec(database, sql, nullptr, nullptr, nullptr);
}

// The folding that the search column holds, for bringing older files up to date inside SQL.
void foldFunction(sqlite3_context* context, int, sqlite3_value** arguments)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
    const std::string folded = foldedText(
        text == nullptr
            ? std::string_view()
            : std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(arguments[0]))));
    sqlite3_result_text64(context, folded.data(), folded.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// Each step brings a file from the version before it to its own; step N makes version N + 1.
constexpr const char* migrations[] = {
    // 1: the plays.
    "CREATE TABLE plays(id INTEGER PRIMARY KEY, station TEXT NOT NULL, title TEXT NOT NULL,"
    " artist TEXT NOT NULL, aired_at TEXT NOT NULL, artwork_url TEXT,"
    " first_seen INTEGER NOT NULL, last_seen INTEGER NOT NULL);"
    "CREATE INDEX plays_by_station ON plays(station, last_seen);",
    // 2: a folded copy of title and artist, so a search reads one column instead of folding
    // every row; and the order in which plays are listed.
    "ALTER TABLE plays ADD COLUMN folded TEXT NOT NULL DEFAULT '';"
    "UPDATE plays SET folded = pomi_fold(title) || char(10) || pomi_fold(artist);"
    "CREATE INDEX plays_by_first_seen ON plays(first_seen);",
};
// A new migration step needs a higher schemaVersion, and the build fails until the two agree.
static_assert(std::size(migrations) == SongHistory::schemaVersion);

// A new database file reports 0, which makes migrate run every step. Nothing means that the
// version could not be read.
std::optional<int> layoutVersion(sqlite3* database)
{
    Statement version = prepare(database, "PRAGMA user_version");
    if (!version || sqlite3_step(version.get()) != SQLITE_ROW) {
        return std::nullopt;
    }
    return sqlite3_column_int(version.get(), 0);
}

std::expected<void, std::string> migrate(sqlite3* database)
{
    // Nearly every open finds the file up to date, and then only reads it: a write here would
    // cost each run of a one-shot command a commit and a checkpoint.
    if (layoutVersion(database) == SongHistory::schemaVersion) {
        return {};
    }
    // The message is copied before the rollback, because running ROLLBACK replaces the
    // connection's last error.
    const auto failure = [database](std::string_view what) {
        std::string message = std::string(what) + ": " + sqlite3_errmsg(database);
        execute(database, "ROLLBACK");
        return std::unexpected(std::move(message));
    };
    // One writer at a time brings the file up to date; the others then find it done.
    if (execute(database, "BEGIN IMMEDIATE") != SQLITE_OK) {
        // No transaction was opened here, so this path returns without a rollback.
        return std::unexpected(std::string("cannot lock the history: ") + sqlite3_errmsg(database));
    }
    // Read again under the write lock: another process may have updated the file between the first
    // check and the lock.
    const std::optional<int> version = layoutVersion(database);
    if (!version) {
        return failure("cannot read the history's version");
    }
    const int found = *version;
    // A file with a higher layout version is left as it is, because no step here leads back from
    // it.
    if (found > SongHistory::schemaVersion) {
        execute(database, "ROLLBACK");
        return std::unexpected("the history was written by a newer version of pomi (layout " +
                               std::to_string(found) + ")");
    }
    // The version found is also the index of the first step to run: 0 runs both steps, 1 runs only
    // the second, and 2 runs none.
    for (int step = found; step < SongHistory::schemaVersion; ++step) {
        if (execute(database, migrations[step]) != SQLITE_OK) {
            return failure("cannot update the history's layout");
        }
    }
    const std::string setVersion =
        "PRAGMA user_version = " + std::to_string(SongHistory::schemaVersion);
    // The version number commits together with the layout changes, so a failure part of the way
    // leaves the file at its old version with its old tables.
    if (execute(database, setVersion.c_str()) != SQLITE_OK ||
        execute(database, "COMMIT") != SQLITE_OK) {
        return failure("cannot update the history's layout");
    }
    return {};
}

// A write transaction that rolls back unless committed.
class WriteTransaction {
public:
    // If the lock cannot be taken, m_open is false and the destructor has nothing to undo; callers
    // check isOpen before they write.
    explicit WriteTransaction(sqlite3* database)
        : m_database(database)
        , m_open(execute(database, "BEGIN IMMEDIATE") == SQLITE_OK)
    {
    }

    ~WriteTransaction()
    {
        if (m_open) {
            execute(m_database, "ROLLBACK");
        }
    }

    // A copy would roll back the same transaction a second time.
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    bool isOpen() const { return m_open; }

    // After a failed COMMIT m_open stays true, so the destructor still rolls back and releases the
    // write lock.
    bool commit()
    {
        m_open = execute(m_database, "COMMIT") != SQLITE_OK;
        return !m_open;
    }

private:
    // Borrowed, not owned: the connection must outlive the transaction.
    sqlite3* m_database;
    bool m_open;
};

// What a lookup hands on: record uses the id to update the row, and airingStart returns firstSeen.
struct AiringPlay {
    std::int64_t id;
    RadioTime firstSeen;
};

// The play that a song seen at this time belongs to: the same station, title, artist and
// printed time, last seen within sameAiring before.
std::optional<AiringPlay> sameAiringPlay(sqlite3* database, RadioStation station,
                                         const RadioTrack& track, RadioTime seen)
{
    // The span counts from the last sighting, not the first, so a song that stays on the page
    // remains one play. Seen at 20:00, it matches a play last seen at 08:00 or later; one last
    // seen at 07:59 is a separate airing. The newest match wins.
    Statement find = prepare(database, "SELECT id, first_seen FROM plays WHERE station = ?1"
                                       " AND title = ?2 AND artist = ?3 AND aired_at = ?4"
                                       " AND last_seen >= ?5 ORDER BY last_seen DESC LIMIT 1");
    if (!find) {
        return std::nullopt;
    }
    Sqlite::bindText(find.get(), 1, rawValue(station));
    Sqlite::bindText(find.get(), 2, track.title);
    Sqlite::bindText(find.get(), 3, track.artist);
    Sqlite::bindText(find.get(), 4, track.airedAt);
    sqlite3_bind_int64(find.get(), 5, milliseconds(seen - sameAiring));
    if (sqlite3_step(find.get()) != SQLITE_ROW) {
        return std::nullopt;
    }
    return AiringPlay{sqlite3_column_int64(find.get(), 0),
                      timeOf(sqlite3_column_int64(find.get(), 1))};
}

// An absent text must be a real NULL and not an empty string, because the coalesce in updatePlay
// keeps the old value only for NULL.
void bindOptionalText(sqlite3_stmt* statement, int index, const std::optional<std::string>& text)
{
    if (text) {
        Sqlite::bindText(statement, index, *text);
    } else {
        sqlite3_bind_null(statement, index);
    }
}

// max keeps last_seen from moving back when a reading carries an earlier time than the row does.
// coalesce keeps a cover URL already stored when this reading has none, while a new URL replaces
// the old one.
bool updatePlay(sqlite3* database, std::int64_t id, const RadioTrack& track, RadioTime seen)
{
    Statement update = prepare(database, "UPDATE plays SET last_seen = max(last_seen, ?2),"
                                         " artwork_url = coalesce(?3, artwork_url) WHERE id = ?1");
    if (!update) {
        return false;
    }
    sqlite3_bind_int64(update.get(), 1, id);
    sqlite3_bind_int64(update.get(), 2, milliseconds(seen));
    bindOptionalText(update.get(), 3, track.artworkURL);
    // An UPDATE returns no rows, so success shows as SQLITE_DONE and not SQLITE_ROW.
    return sqlite3_step(update.get()) == SQLITE_DONE;
}

// One bound time fills both first_seen and last_seen, so a new play starts as a single moment.
// Later sightings move only last_seen, through updatePlay.
bool insertPlay(sqlite3* database, RadioStation station, const RadioTrack& track, RadioTime seen)
{
    Statement insert = prepare(database, "INSERT INTO plays(station, title, artist, aired_at,"
                                         " artwork_url, first_seen, last_seen, folded)"
                                         " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?6, ?7)");
    if (!insert) {
        return false;
    }
    Sqlite::bindText(insert.get(), 1, rawValue(station));
    Sqlite::bindText(insert.get(), 2, track.title);
    Sqlite::bindText(insert.get(), 3, track.artist);
    Sqlite::bindText(insert.get(), 4, track.airedAt);
    bindOptionalText(insert.get(), 5, track.artworkURL);
    sqlite3_bind_int64(insert.get(), 6, milliseconds(seen));
    // The folded column is filled here, since plays searches that column and not the title and
    // artist themselves.
    const std::string folded = searchText(track.title, track.artist);
    Sqlite::bindText(insert.get(), 7, folded);
    return sqlite3_step(insert.get()) == SQLITE_DONE;
}

} // namespace

SongHistory::SongHistory(Sqlite::Database database)
    : m_database(std::move(database))
{
}

SongHistory::~SongHistory() = default;

std::expected<std::unique_ptr<SongHistory>, std::string>
SongHistory::open(const std::filesystem::path& path)
{
    // Every failure of open goes through here, so each message names the file.
    const auto openError = [&path](std::string_view reason) {
        return std::unexpected("cannot open the song history " + path.string() + ": " +
                               std::string(reason));
    };
    std::expected<Sqlite::Database, std::string> database = Sqlite::open(
        path, [](sqlite3* opened) { return execute(opened, "PRAGMA journal_mode = WAL"); });
    if (!database) {
        return openError(database.error());
    }
    sqlite3* raw = database->get();
    // A history is worth less than the reading that feeds it: no fsync on every commit. WAL keeps
    // the file consistent; a crash loses at most the last plays.
    execute(raw, "PRAGMA synchronous = NORMAL");
    // Functions belong to a connection, not to the file, so this runs on every open. It must come
    // before migrate, whose second step calls pomi_fold.
    if (sqlite3_create_function_v2(raw, "pomi_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   foldFunction, nullptr, nullptr, nullptr) != SQLITE_OK) {
        return openError(sqlite3_errmsg(raw));
    }
    if (std::expected<void, std::string> migrated = migrate(raw); !migrated) {
        return openError(migrated.error());
    }
    return std::unique_ptr<SongHistory>(new SongHistory(std::move(*database)));
}

// With a data directory of /data the file is /data/pomi/history.sqlite3.
std::filesystem::path SongHistory::defaultPath(const Environment& environment)
{
    return xdgDirectory(environment, "XDG_DATA_HOME", ".local/share") / "pomi" / "history.sqlite3";
}

// Adds a live reading's song, or extends the play it already belongs to. True also covers readings
// with nothing to record, so false means only that a write failed.
bool SongHistory::record(RadioStation station, const RadioReading& reading)
{
    if (reading.status != RadioStatus::live || !reading.track) {
        return true;
    }
    const RadioTrack& track = *reading.track;
    // A reading without a check time counts as seen now.
    const RadioTime seen = reading.checkedAt.value_or(std::chrono::system_clock::now());

    // Declared outside the block so that the text survives the unlock and can go to the handler.
    std::string failure;
    {
        // Taken before the transaction is made and so released after it, which means that a
        // rollback also runs under the lock.
        const std::lock_guard lock(m_mutex);
        sqlite3* database = m_database.get();
        // Looking and writing under one write lock, so two processes that see the same new song
        // at once record it once.
        WriteTransaction transaction(database);
        bool written = transaction.isOpen();
        if (written) {
            const std::optional<AiringPlay> play = sameAiringPlay(database, station, track, seen);
            // The commit runs only after a successful write; otherwise the transaction's
            // destructor rolls back at the end of the block.
            written = (play ? updatePlay(database, play->id, track, seen)
                            : insertPlay(database, station, track, seen)) &&
                      transaction.commit();
        }
        if (written) {
            return true;
        }
        // The message is read while the transaction still exists, because its rollback would
        // replace the connection's last error. The mutex keeps other threads from doing the same.
        failure = std::string("cannot write the song history: ") + sqlite3_errmsg(database);
    }
    // Outside the lock: the handler may well look at the history itself.
    if (m_recordFailed) {
        m_recordFailed(failure);
    }
    return false;
}

// Finds the play by the same rule as record but writes nothing. It gives the time the current
// airing was first seen, or nothing if no play matches. Unlike record it needs checkedAt and does
// not fall back to the current time.
std::optional<RadioTime> SongHistory::airingStart(RadioStation station,
                                                  const RadioReading& reading) const
{
    if (reading.status != RadioStatus::live || !reading.track || !reading.checkedAt) {
        return std::nullopt;
    }
    const std::lock_guard lock(m_mutex);
    const std::optional<AiringPlay> play =
        sameAiringPlay(m_database.get(), station, *reading.track, *reading.checkedAt);
    if (!play) {
        return std::nullopt;
    }
    return play->firstSeen;
}

std::expected<std::vector<SongPlay>, std::string>
SongHistory::plays(const SongHistoryQuery& query) const
{
    const std::lock_guard lock(m_mutex);
    sqlite3* database = m_database.get();
    // Listing walks the time index and stops at the limit. A search reads every row anyway, and
    // then reading the table in its own order and sorting only the matches ("+" keeps the index
    // out) is twice as fast.
    const std::string order = query.search.empty() ? "first_seen" : "+first_seen";
    // A parameter left unbound is NULL in SQLite, and each "IS NULL OR" then switches its filter
    // off. The since filter tests last_seen, so a play that began earlier but was still seen
    // afterwards is listed. Plays first seen at the same time are ordered by id, which keeps the
    // result stable. Only the two fixed order texts are joined into the SQL; values are bound.
    Statement select = prepare(
        database,
        "SELECT station, title, artist, aired_at, artwork_url, first_seen, last_seen FROM plays"
        " WHERE (?1 IS NULL OR station = ?1) AND (?2 IS NULL OR last_seen >= ?2)"
        " AND (?3 IS NULL OR instr(folded, ?3) > 0)"
        " ORDER BY " +
            order + " DESC, id DESC LIMIT ?4");
    if (!select) {
        return std::unexpected(std::string("cannot read the song history: ") +
                               sqlite3_errmsg(database));
    }
    if (query.station) {
        Sqlite::bindText(select.get(), 1, rawValue(*query.station));
    }
    if (query.since) {
        sqlite3_bind_int64(select.get(), 2, milliseconds(*query.since));
    }
    if (!query.search.empty()) {
        // The search text is folded like the stored column, so both sides compare in the same
        // form. instr looks for plain text, so "%" and "_" have no special meaning.
        Sqlite::bindText(select.get(), 3, foldedText(query.search));
    }
    // A negative limit is SQLite's "no limit".
    sqlite3_bind_int64(select.get(), 4,
                       query.limit ? static_cast<sqlite3_int64>(*query.limit) : -1);

    std::vector<SongPlay> plays;
    // Kept outside the loop so that the check afterwards can tell the end of the rows from an
    // error.
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(select.get())) == SQLITE_ROW) {
        const std::optional<RadioStation> station =
            RadioStations::fromRawValue(columnText(select.get(), 0));
        // A row whose station name is not in the station table cannot become a SongPlay, so it is
        // passed over without failing the whole list.
        if (!station) {
            continue;
        }
        SongPlay play{.station = *station,
                      .title = columnText(select.get(), 1),
                      .artist = columnText(select.get(), 2),
                      .airedAt = columnText(select.get(), 3),
                      .artworkURL = std::nullopt,
                      .firstSeen = timeOf(sqlite3_column_int64(select.get(), 5)),
                      .lastSeen = timeOf(sqlite3_column_int64(select.get(), 6))};
        // The type is checked because columnText turns NULL into an empty string, which would look
        // like a URL that is present but empty.
        if (sqlite3_column_type(select.get(), 4) != SQLITE_NULL) {
            play.artworkURL = columnText(select.get(), 4);
        }
        plays.push_back(std::move(play));
    }
    // An error in the middle of reading drops the rows gathered so far instead of returning a
    // partial list.
    if (step != SQLITE_DONE) {
        return std::unexpected(std::string("cannot read the song history: ") +
                               sqlite3_errmsg(database));
    }
    return plays;
}

// Deletes by the last sighting, so an old play that was seen again recently stays. A play last
// seen exactly at the cutoff also stays.
std::expected<std::size_t, std::string> SongHistory::prune(RadioTime cutoff)
{
    const std::lock_guard lock(m_mutex);
    sqlite3* database = m_database.get();
    Statement remove = prepare(database, "DELETE FROM plays WHERE last_seen < ?1");
    if (!remove) {
        return std::unexpected(std::string("cannot prune the song history: ") +
                               sqlite3_errmsg(database));
    }
    sqlite3_bind_int64(remove.get(), 1, milliseconds(cutoff));
    if (sqlite3_step(remove.get()) != SQLITE_DONE) {
        return std::unexpected(std::string("cannot prune the song history: ") +
                               sqlite3_errmsg(database));
    }
    // The count belongs to the DELETE just run, and the mutex keeps another thread from running a
    // statement in between.
    return static_cast<std::size_t>(sqlite3_changes64(database));
}

// Runs prune on its own thread so that the caller does not wait for the delete. One prune runs at
// a time, and a call made during it does nothing.
void SongHistory::pruneInBackground(RadioTime cutoff)
{
    const std::lock_guard lock(m_prunerMutex);
    if (m_pruning) {
        return;
    }
    // The earlier thread has cleared m_pruning as its last step, so this join is short. It cannot
    // deadlock, because that thread takes m_mutex in prune and never m_prunerMutex.
    if (m_pruner.joinable()) {
        m_pruner.join();
    }
    // Set before the thread starts. Set afterwards, it could overwrite the false of a thread that
    // had already finished, and no later prune would run.
    m_pruning = true;
    // The thread uses this object, so the object must stay alive until the thread ends; the cutoff
    // is copied.
    m_pruner = std::jthread([this, cutoff] {
        prune(cutoff);
        m_pruning = false;
    });
}

std::expected<std::chrono::days, std::string> historyRetention(const Environment& environment)
{
    const std::optional<std::string> value = environment("POMIRADIO_HISTORY_DAYS");
    if (!value || value->empty()) {
        return defaultRetention;
    }
    int days = 0;
    const char* end = value->data() + value->size();
    // from_chars skips no spaces and takes no plus sign, so " 7" and "+7" fail. "7d" parses as 7
    // but stops before the end, which the check below refuses. A number too large for an int comes
    // back as an error.
    const auto [stop, error] = std::from_chars(value->data(), end, days);
    // A hundred years is as good as forever, and keeps the cutoff within the clock's range.
    if (error != std::errc() || stop != end || days < 1 || days > 36'500) {
        return std::unexpected("POMIRADIO_HISTORY_DAYS must be a whole number of days from 1 to "
                               "36500, not \"" +
                               *value + "\"");
    }
    return std::chrono::days(days);
}

// record reads the handler without a lock, so set it before other threads start to record.
void SongHistory::setRecordFailureHandler(RecordFailureHandler handler)
{
    m_recordFailed = std::move(handler);
}

// Reads the retention setting first, so a bad value ends the call before the history file is
// opened.
std::expected<std::shared_ptr<SongHistory>, std::string>
openSongHistory(const Environment& environment, RadioTime now)
{
    const std::expected<std::chrono::days, std::string> retention = historyRetention(environment);
    if (!retention) {
        return std::unexpected(retention.error());
    }
    std::expected<std::unique_ptr<SongHistory>, std::string> history =
        SongHistory::open(SongHistory::defaultPath(environment));
    if (!history) {
        return std::unexpected(history.error());
    }
    std::shared_ptr<SongHistory> shared = std::move(*history);
    // With the default of 90 days, a start on day 100 removes plays last seen before day 10. The
    // caller gets the history without waiting for this.
    shared->pruneInBackground(now - *retention);
    return shared;
}
