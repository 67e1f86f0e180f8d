// SPDX-License-Identifier: MIT
#include "RadioMenuContent.h"

#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using RadioMenuContent::Action;
using RadioMenuContent::Entry;
using Kind = Entry::Kind;

// The default time reappears in the expected station lines, as in "J-WAVE · 14:38 JST · 最新掲載曲", so
// changing it here breaks those texts.
RadioReading liveReading(std::string title, std::string artist, std::string airedAt = "14:38")
{
    RadioReading reading;
    reading.track = RadioTrack{std::move(title), std::move(artist), std::move(airedAt), {}};
    reading.status = RadioStatus::live;
    return reading;
}

// The count is in pieces, not bytes or code points. With a piece of two code points that reads as
// one character, 41 repeats give 82 code points but only 41 characters for the limit.
std::string repeated(std::string_view piece, int count)
{
    std::string text;
    for (int index = 0; index < count; ++index) {
        text += piece;
    }
    return text;
}

// Starts with the optional parts off, and tests switch on what they need. Their absence shows in
// different ways: without a favouriteArtist or startsAtLogin value, or with songSearch false, the
// row is left out, while a missing history leaves its submenu in place but disabled.
RadioMenuContent::State stateOf(RadioReading reading, RadioStation station, bool shown = false,
                                bool isLoading = false)
{
    return {.reading = std::move(reading),
            .station = station,
            .shown = shown,
            .isLoading = isLoading,
            .history = std::nullopt,
            .notifications = false,
            .favouriteArtist = std::nullopt,
            .songSearch = false,
            .startsAtLogin = std::nullopt};
}

// Searches depth first, checking an entry before its own items, so it also reaches nested rows
// such as "historySong.0.copy". The result points into the given menu, which must outlive it and
// stay unchanged. It is null when no entry has the id.
const Entry* entryWithId(const std::vector<Entry>& menu, std::string_view id)
{
    for (const Entry& entry : menu) {
        if (entry.id == id) {
            return &entry;
        }
        if (const Entry* inner = entryWithId(entry.items, id)) {
            return inner;
        }
    }
    return nullptr;
}

// Looks at the top level only and returns the first match. Entries of another kind are passed over
// whatever action they hold, and the result points into the menu as in entryWithId.
const Entry* commandFor(const std::vector<Entry>& menu, Action action)
{
    for (const Entry& entry : menu) {
        if (entry.kind == Kind::command && entry.action == action) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

TEST(RadioMenuContent, CutsTitleAndArtistAtTheirLimitsCountingGraphemes)
{
    // A family emoji is seven code points and one character; "が" written as か plus a combining
    // mark is two code points and one character.
    const std::string family = "👨‍👩‍👧";
    const std::string ga = "か\u3099";

    // The limits are 40 characters for the title and 38 for the artist. The ellipsis is added
    // after the full limit, so a title of 41 characters shows 40 of them and then "…", while one
    // of exactly 40 stays whole.
    const struct {
        const char* name;
        std::string title;
        std::string artist;
        std::string shownTitle;
        std::string shownArtist;
    } rows[] = {
        {"at the limits", repeated("a", 40), repeated("b", 38), repeated("a", 40),
         repeated("b", 38)},
        {"one past", repeated("a", 41), repeated("b", 39), repeated("a", 40) + "…",
         repeated("b", 38) + "…"},
        {"emoji at the limits", repeated(family, 40), repeated(family, 38), repeated(family, 40),
         repeated(family, 38)},
        {"emoji one past", repeated(family, 41), repeated(family, 39), repeated(family, 40) + "…",
         repeated(family, 38) + "…"},
        {"combining marks one past", repeated(ga, 41), repeated(ga, 39), repeated(ga, 40) + "…",
         repeated(ga, 38) + "…"},
        {"empty", "", "", "", ""},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto lines =
            RadioMenuContent::summaryLines(liveReading(row.title, row.artist), RadioStation::jWave);
        // The size is asserted because the next lines index into the list. The empty row also
        // depends on it: a track with empty texts still gives three lines, unlike a reading
        // without a track.
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], row.shownTitle);
        EXPECT_EQ(lines[1], row.shownArtist);
    }
}

TEST(RadioMenuContent, SummaryLines)
{
    RadioReading unavailable;
    unavailable.status = RadioStatus::unavailable;
    // The detail is filled in to show that it stays out of the summary. The expected output is the
    // station line alone.
    unavailable.detail = "公式サイトから取得できません（HTTP 503）";
    RadioReading lastKnown = liveReading("夜空", "ハルカ", "9:05");
    lastKnown.status = RadioStatus::lastKnown;
    lastKnown.detail = "応答を確認できませんでした";

    const struct {
        const char* name;
        RadioReading reading;
        RadioStation station;
        std::vector<std::string> lines;
    } rows[] = {
        {"no track", unavailable, RadioStation::jWave, {"J-WAVE · 取得できません"}},
        {"loading placeholder names the selected station",
         RadioReading::loadingPlaceholder(),
         RadioStation::interFM,
         {"interfm · 更新中"}},
        {"live",
         liveReading("Song", "Artist"),
         RadioStation::tokyoFM,
         {"Song", "Artist", "TOKYO FM · 14:38 JST · 最新掲載曲"}},
        {"aired time as stored, never the detail",
         lastKnown,
         RadioStation::interFM,
         {"夜空", "ハルカ", "interfm · 9:05 JST · 前回取得"}},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RadioMenuContent::summaryLines(row.reading, row.station), row.lines);
    }
}

TEST(RadioMenuContent, ItemsInOrder)
{
    auto state = stateOf(liveReading("Song", "Artist"), RadioStation::jWave);
    // An empty history differs from none at all: it gives an enabled submenu, which the loop below
    // needs because it expects each entry except the summary lines to be enabled. A false
    // startsAtLogin likewise makes the login row appear, where no value would drop it.
    state.history = std::vector<SongPlay>{};
    state.startsAtLogin = false;
    const auto menu = RadioMenuContent::entries(state);

    // Reducing entries to kind and text puts the whole order into one comparison. The favourite
    // and search rows are missing from the expected list because stateOf leaves those parts off.
    std::vector<std::pair<Kind, std::string>> shape;
    for (const Entry& entry : menu) {
        shape.emplace_back(entry.kind, entry.text);
    }
    const std::vector<std::pair<Kind, std::string>> expected{
        {Kind::summary, "Song"},
        {Kind::summary, "Artist"},
        {Kind::summary, "J-WAVE · 14:38 JST · 最新掲載曲"},
        {Kind::submenu, "履歴"},
        {Kind::command, "曲名をコピー"},
        {Kind::command, "曲が変わったら通知"},
        {Kind::separator, ""},
        {Kind::command, "メイン画面を開く"},
        {Kind::submenu, "選局"},
        {Kind::command, "常駐カードを表示"},
        {Kind::command, "更新"},
        {Kind::command, "局の公式ページ"},
        {Kind::separator, ""},
        {Kind::command, "ログイン時に起動"},
        {Kind::command, "pomiOnAir を終了"},
    };
    EXPECT_EQ(shape, expected);
    std::set<std::string> ids;
    for (const Entry& entry : menu) {
        SCOPED_TRACE(entry.text);
        EXPECT_EQ(entry.enabled, entry.kind != Kind::summary);
        // The insert reports false for an id already in the set. Duplicates would make entryWithId
        // return the first entry and hide the later one, and the two separators need different ids
        // as well.
        EXPECT_TRUE(ids.insert(entry.id).second) << "ids name one item each";
    }
}

TEST(RadioMenuContent, StationItemsCheckTheCurrentStation)
{
    for (RadioStation current : RadioStations::allCases) {
        SCOPED_TRACE(std::string(rawValue(current)));
        const auto menu =
            RadioMenuContent::entries(stateOf(RadioReading::loadingPlaceholder(), current));
        const Entry* submenu = entryWithId(menu, "stations");
        ASSERT_NE(submenu, nullptr);
        // The size must match before the loop uses one index for both lists. Item and station are
        // compared position by position, so the submenu has to keep the order of allCases.
        ASSERT_EQ(submenu->items.size(), RadioStations::allCases.size());
        for (std::size_t index = 0; index < submenu->items.size(); ++index) {
            const Entry& item = submenu->items[index];
            const RadioStation station = RadioStations::allCases[index];
            EXPECT_EQ(item.text, displayName(station));
            EXPECT_EQ(item.action, Action::selectStation);
            EXPECT_EQ(item.station, station);
            // The comparison is made for each item, so it catches a missing mark on the current
            // station as well as a stray mark on another one.
            EXPECT_EQ(item.checked, station == current);
            EXPECT_TRUE(item.enabled);
        }
    }
}

TEST(RadioMenuContent, RefreshDisabledOnlyWhileLoadingAndToggleFollowsTheCard)
{
    const struct {
        bool shown;
        bool isLoading;
        const char* toggle;
    } rows[] = {
        {false, false, "常駐カードを表示"},
        {true, false, "常駐カードを隠す"},
        {false, true, "常駐カードを表示"},
        {true, true, "常駐カードを隠す"},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "shown " << row.shown << " loading " << row.isLoading);
        const auto menu = RadioMenuContent::entries(stateOf(
            RadioReading::loadingPlaceholder(), RadioStation::tokyoFM, row.shown, row.isLoading));
        const Entry* refresh = commandFor(menu, Action::refresh);
        const Entry* toggle = commandFor(menu, Action::toggleDesktopCard);
        // Both pointers are checked before they are read, since commandFor returns null when the
        // menu lacks the command.
        ASSERT_TRUE(refresh && toggle);
        EXPECT_EQ(refresh->enabled, !row.isLoading);
        EXPECT_EQ(toggle->text, row.toggle);
        for (const Entry& entry : menu) {
            // Two commands are left out of the check that the others stay enabled: refresh, which
            // has its own expectation above, and copy, which is disabled here because the loading
            // placeholder has no song.
            if (entry.kind == Kind::command && entry.action != Action::refresh &&
                entry.action != Action::copy) {
                EXPECT_TRUE(entry.enabled) << entry.text;
            }
        }
    }
}

TEST(RadioMenuContent, SongRowsListCopyAndSwitch)
{
    // Both time points are the same fixed moment and no expected text is derived from it. The time
    // on a row is the airedAt text as given, so "9:05" gets no leading zero.
    const RadioTime seen{std::chrono::seconds(1'800'000'000)};
    const auto play = [seen](std::string title, std::string artist, std::string airedAt) {
        return SongPlay{RadioStation::jWave,
                        std::move(title),
                        std::move(artist),
                        std::move(airedAt),
                        std::nullopt,
                        seen,
                        seen};
    };
    // Eleven plays make the list longer than the submenu shows, so the size check below runs for
    // this row and the surplus play has to be dropped.
    std::vector<SongPlay> eleven;
    for (int index = 0; index < 11; ++index) {
        eleven.push_back(play("夜明けのラジオ", "ミナト ユウキ", "14:38"));
    }
    // Song and artist make 30 + 3 + 20 = 53 characters with the " / " between them. The row keeps
    // 40, which is 30 + 3 + 7, and adds "…". The time and its two spaces do not count towards the
    // 40, and the copied text keeps all 53.
    eleven[1] = play(std::string(30, 'a'), std::string(20, 'b'), "9:05");

    const struct {
        const char* name;
        std::optional<std::vector<SongPlay>> history;
        bool historyEnabled;
        // Each pair holds the visible text and the text to copy. The placeholder row for an empty
        // history has nothing to copy, and that is why it must be disabled.
        std::vector<std::pair<std::string, std::string>> lines;
    } rows[] = {
        {"no history to read", std::nullopt, false, {}},
        {"nothing heard yet", std::vector<SongPlay>{}, true, {{"まだありません", ""}}},
        {"the ten newest, cut at forty characters",
         eleven,
         true,
         {{"14:38  夜明けのラジオ / ミナト ユウキ", "夜明けのラジオ / ミナト ユウキ"},
          {"9:05  " + std::string(30, 'a') + " / " + std::string(7, 'b') + "…",
           std::string(30, 'a') + " / " + std::string(20, 'b')}}},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The ampersand has a meaning in Qt menu texts, where it marks a shortcut letter. The
        // copied text must carry it once and unchanged.
        auto state = stateOf(liveReading("Coast & Harbor", "Artist"), RadioStation::jWave);
        state.history = row.history;
        state.notifications = true;
        const auto menu = RadioMenuContent::entries(state);

        const Entry* history = entryWithId(menu, "history");
        ASSERT_NE(history, nullptr);
        EXPECT_EQ(history->enabled, row.historyEnabled);
        if (row.history && row.history->size() > RadioMenuContent::historyLength) {
            EXPECT_EQ(history->items.size(), RadioMenuContent::historyLength);
        }
        // Only the leading rows are compared, so two lines stand for the long history. Calling
        // at() on a menu that is too short throws and fails the test instead of reading past the
        // end.
        for (std::size_t index = 0; index < row.lines.size(); ++index) {
            const Entry& line = history->items.at(index);
            EXPECT_EQ(line.text, row.lines[index].first);
            EXPECT_EQ(line.copied, row.lines[index].second);
            EXPECT_EQ(line.enabled, !line.copied.empty());
        }
        EXPECT_EQ(entryWithId(menu, "copySong")->copied, "Coast & Harbor / Artist");
        EXPECT_TRUE(entryWithId(menu, "notifications")->checked);
        // This state has no startsAtLogin value, so the row must be absent rather than disabled.
        EXPECT_EQ(entryWithId(menu, "startAtLogin"), nullptr);
    }

    // Nothing to copy without a song.
    const auto empty =
        RadioMenuContent::entries(stateOf(RadioReading::loadingPlaceholder(), RadioStation::jWave));
    EXPECT_FALSE(entryWithId(empty, "copySong")->enabled);
}

TEST(RadioMenuContent, ToolTipNamesTheSongAndTheStation)
{
    RadioReading unavailable;
    unavailable.status = RadioStatus::unavailable;
    // The song and the station line are joined by a line break, and the station line has the same
    // form as the last summary line. Without a track only the station line is left, with no break
    // before it.
    EXPECT_EQ(RadioMenuContent::toolTip(liveReading("夜明け", "ミナト & ハーバーズ"),
                                        RadioStation::interFM),
              "夜明け / ミナト & ハーバーズ\ninterfm · 14:38 JST · 最新掲載曲");
    EXPECT_EQ(RadioMenuContent::toolTip(unavailable, RadioStation::jWave),
              "J-WAVE · 取得できません");
}

TEST(RadioMenuContent, FavouriteAndSearchRowsForTheSongAndEachPlay)
{
    // The title holds characters that would change the meaning of a link if left as they are: "&"
    // would end the query value and "#" would start a fragment. They have to arrive as %26 and
    // %23, and spaces as %20.
    auto state = stateOf(liveReading("Rock & Roll #1", "ミナト"), RadioStation::jWave);
    const RadioTime seen{std::chrono::seconds(1'800'000'000)};
    state.history = std::vector<SongPlay>{
        {RadioStation::jWave, "夜明け", "Nora", "14:38", std::nullopt, seen, seen}};
    // The value has two parts to it: being present makes the row appear, and being true checks it.
    state.favouriteArtist = true;
    state.songSearch = true;
    const auto menu = RadioMenuContent::entries(state);

    const Entry* favourite = entryWithId(menu, "favouriteArtist");
    ASSERT_NE(favourite, nullptr);
    EXPECT_EQ(favourite->text, "このアーティストを通知");
    EXPECT_TRUE(favourite->checkable && favourite->checked && favourite->enabled);
    EXPECT_EQ(favourite->artist, "ミナト");
    EXPECT_EQ(entryWithId(menu, "favourites")->action, Action::openFavourites);

    const Entry* search = entryWithId(menu, "search");
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->text, "曲を探す");
    std::vector<std::pair<std::string, std::string>> links;
    // The search text is title, space, artist. Each kana of ミナト takes three bytes in UTF-8, so ミ
    // becomes %E3%83%9F. Spotify takes the text in the path and the other two in a query value,
    // yet the same encoding is expected in all three.
    for (const Entry& link : search->items) {
        EXPECT_EQ(link.action, Action::openLink);
        links.emplace_back(link.text, link.url);
    }
    EXPECT_EQ(links,
              (std::vector<std::pair<std::string, std::string>>{
                  {"YouTube Music", "https://music.youtube.com/search?q=Rock%20%26%20Roll%20%231%20"
                                    "%E3%83%9F%E3%83%8A%E3%83%88"},
                  {"Spotify", "https://open.spotify.com/search/Rock%20%26%20Roll%20%231%20"
                              "%E3%83%9F%E3%83%8A%E3%83%88"},
                  {"Apple Music", "https://music.apple.com/search?term=Rock%20%26%20Roll%20%231%20"
                                  "%E3%83%9F%E3%83%8A%E3%83%88"}}));

    // Each play offers copying and its own search.
    const Entry* play = entryWithId(menu, "historySong.0");
    // With song search on, a play becomes a submenu instead of a plain copy row, but its text
    // keeps the same form. Ids grow from the play's index: "historySong.0.copy" copies it, and
    // "historySong.0.search.1" is the second search link, counted from zero.
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->kind, Kind::submenu);
    EXPECT_EQ(play->text, "14:38  夜明け / Nora");
    EXPECT_EQ(entryWithId(menu, "historySong.0.copy")->copied, "夜明け / Nora");
    EXPECT_EQ(entryWithId(menu, "historySong.0.search.1")->url,
              "https://open.spotify.com/search/%E5%A4%9C%E6%98%8E%E3%81%91%20Nora");

    // Without a song there is nothing to mark or look up; without the parts, no rows at all.
    state.reading = RadioReading::loadingPlaceholder();
    // The favourite and search parts are still set in this state, so their rows stay in the menu
    // and are only disabled. The plain state below lacks the parts, so there the rows are missing.
    const auto empty = RadioMenuContent::entries(state);
    EXPECT_FALSE(entryWithId(empty, "favouriteArtist")->enabled);
    EXPECT_FALSE(entryWithId(empty, "search")->enabled);
    const auto plain =
        RadioMenuContent::entries(stateOf(liveReading("A", "B"), RadioStation::jWave));
    EXPECT_EQ(entryWithId(plain, "favouriteArtist"), nullptr);
    EXPECT_EQ(entryWithId(plain, "search"), nullptr);
}
