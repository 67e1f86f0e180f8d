// SPDX-License-Identifier: MIT
#include "Fixtures.h"
#include "HtmlText.h"
#include "RadioPageParser.h"
#include "StationPages.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using StationPages::formatFailure;
using StationPages::times;
using StationPages::track;

// Fixes the parser under test to one signature, so expectRows can hand it to the shared table
// check and the other tests can call it directly.
ParseResult parse(const std::string& page)
{
    return parseInterFM(page);
}

// The result for a song list that was found but holds no songs. It stays apart from formatFailure,
// which the tests expect when the list or its first item cannot be read.
const ParseResult noRecentTracks = std::unexpected(RadioSource::Failure::noRecentTracks());

// The defaults describe one acceptable item, so a test names only the field it varies. Many
// expected tracks repeat "First Song", "First Artist" and "9:58" literally, so a changed default
// has to be changed there as well.
struct Item {
    std::string date = "2026.12.22";
    std::string time = "9:58";
    std::string title = "First Song";
    std::string artist = "First Artist";
    std::string itemClass = "music-list__item";
};

// Inserts the fields without escaping them. Tests rely on this to pass entities, tags and line
// breaks through to the parser.
std::string item(const Item& item)
{
    return "<li class='" + item.itemClass + "'><span class='music-list__date'>" + item.date +
           "</span><span class='music-list__time'>" + item.time +
           "</span><h3 class='music-list__title'>" + item.title +
           "</h3><h4 class='music-list__artist'>" + item.artist + "</h4></li>";
}

std::string list(const std::string& content)
{
    return "<main><ul class='music-search__music-list'>" + content + "</ul></main>";
}

void expectRows(const std::vector<StationPages::ParseRow>& rows)
{
    StationPages::expectParses(parse, rows);
}

} // namespace

// Only the first real item decides the result. When it is faulty the parse fails with the format
// failure, even if a good item follows.
TEST(InterFMParser, ReadsTheFirstItemOfTheFirstSongList)
{
    // A complete, valid item whose values differ from the defaults, so a parser that wrongly moved
    // on to it would return "Second" and fail the row.
    const std::string second = item({.title = "Second", .artist = "Two"});
    // Class names must match as whole space-separated words: "js-music-list__item" and
    // "music-list__item--new" contain the name but are passed over, while "music-list__item
    // music-list__item--new" is taken. A title made only of a tag is empty after cleaning and
    // counts as unreadable.
    expectRows({
        {"comment before the first item, fields cleaned",
         list("<!-- note -->" + item({.artist = "First &amp;\n  Artist"}) + second),
         track("First Song", "First & Artist", "9:58")},
        {"capitals and double quotes",
         "<UL CLASS=\"MUSIC-SEARCH__MUSIC-LIST\"><LI CLASS=\"MUSIC-LIST__ITEM\">"
         "<SPAN CLASS=\"MUSIC-LIST__DATE\">2026.12.22</SPAN><SPAN CLASS=\"MUSIC-LIST__TIME\">23:59"
         "</SPAN><H3 CLASS=\"MUSIC-LIST__TITLE\">T</H3><H4 CLASS=\"MUSIC-LIST__ARTIST\">A</H4></LI>"
         "</UL>",
         track("T", "A", "23:59")},
        {"an item inside a comment is not seen",
         list("<!--" + item({.title = "Hidden"}) + "-->" + item({})),
         track("First Song", "First Artist", "9:58")},
        {"decoy classes are skipped",
         "<ul class='music-search__music-list--sp'>" + item({.title = "Phone"}) + "</ul>" +
             list(item({.title = "Js", .itemClass = "js-music-list__item"}) +
                  item({.title = "New", .itemClass = "music-list__item--new"}) +
                  item({.title = "Kept", .itemClass = "music-list__item music-list__item--new"})),
         track("Kept", "First Artist", "9:58")},
        {"the second item is not used when the first fails",
         list(item({.date = "2026/12/22"}) + second), formatFailure},
        {"no song list", item({}), formatFailure},
        {"only a decoy list", "<ul class='x-music-search__music-list'>" + item({}) + "</ul>",
         formatFailure},
        {"a notice instead of items", list("<p>該当する曲はありません</p>"), formatFailure},
        {"an item without its date",
         list("<li class='music-list__item'><span class='music-list__time'>9:58</span>"
              "<h3 class='music-list__title'>T</h3><h4 class='music-list__artist'>A</h4></li>"),
         formatFailure},
        {"an item without its artist",
         list("<li class='music-list__item'><span class='music-list__date'>2026.12.22</span>"
              "<span class='music-list__time'>9:58</span><h3 class='music-list__title'>T</h3>"
              "</li>"),
         formatFailure},
        {"a title of only tags", list(item({.title = "<img src='x.png'>"})), formatFailure},
    });
}

// The empty result requires that nothing but whitespace is left once closed comments are removed.
// Other content, such as a notice in a paragraph, is a format failure, so a changed page layout is
// not mistaken for an empty list.
TEST(InterFMParser, ReportsAListOfOnlyCommentsAndWhitespaceAsEmpty)
{
    // The ideographic space U+3000 counts as whitespace here, and a complete item inside a comment
    // does not count as content. A comment that is never closed is not removed, so its text makes
    // the list non-empty.
    expectRows({
        {"nothing", list(""), noRecentTracks},
        {"whitespace and comments",
         list("\n  <!-- 該当する楽曲はありません -->\n\t\u3000<!--" + item({}) + "-->\n"),
         noRecentTracks},
        {"an unterminated comment is content", list("\n<!-- no songs yet\n"), formatFailure},
    });
}

// The date must have two-digit months and days within 12 and 31, but it is not checked against the
// calendar, so 2026.02.31 passes. Hours end at 23. The accepted time is returned as written:
// "09:58" keeps its zero and "9:58" gains none.
TEST(InterFMParser, ChecksTheDateAndTheTime)
{
    const struct {
        const char* date;
        const char* time;
        const char* airedAt; // nullptr: the parse fails with format
    } rows[] = {
        {"2026.12.22", "23:59", "23:59"},     {"2026.12.22", "0:00", "0:00"},
        {"2026.12.22", "09:58", "09:58"},     {" 2026.02.31 ", "<b>9:58</b>", "9:58"},
        {"２０２６.12.2２", "9:58", "9:58"},  {"2026.１２.22", "9:58", nullptr},
        {"2026/12/22", "9:58", nullptr},      {"2026.5.1", "9:58", nullptr},
        {"2026.13.01", "9:58", nullptr},      {"2026.12.32", "9:58", nullptr},
        {"2026.12.22 (火)", "9:58", nullptr}, {"2026.12.22", "24:00", nullptr},
        {"2026.12.22", "25:10", nullptr},     {"2026.12.22", "9:5", nullptr},
        {"2026.12.22", "９:５８", nullptr},   {"2026.12.22", "9:58 - 10:02", nullptr},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.date) + " " + row.time);
        // The conditional calls track only when airedAt is set, so a null pointer is not passed to
        // it.
        EXPECT_EQ(parse(list(item({.date = row.date, .time = row.time}))),
                  row.airedAt ? track("First Song", "First Artist", row.airedAt) : formatFailure);
    }
}

// The limit counts characters, not bytes: 220 copies of this character take 660 bytes in UTF-8 and
// still pass. A longer field fails the parse instead of being shortened, and title and artist each
// have their own limit.
TEST(InterFMParser, LimitsTitleAndArtistTo220Characters)
{
    const std::string longest = times("歌", 220);
    const std::string tooLong = times("歌", 221);
    expectRows({
        {"220 and 220", list(item({.title = longest, .artist = longest})),
         track(longest, longest, "9:58")},
        {"221-character title", list(item({.title = tooLong})), formatFailure},
        {"221-character artist", list(item({.artist = tooLong})), formatFailure},
    });
}

// The tables above use minimal markup; here the same parser has to find the list, or its
// emptiness, within stored page files.
TEST(InterFMParser, ReadsTheMusicSearchPage)
{
    EXPECT_EQ(parse(readFixture("interFM-page.html")), StationPages::interFMTrack);
    EXPECT_EQ(parse(readFixture("interFM-empty.html")), noRecentTracks);
}

// Each page brings its own expected result, so this loop stays the same when pages are added for
// the station.
TEST(InterFMParser, GivesUpOnPagesThatMakeThePatternsRunAway)
{
    for (const StationPages::RunawayPage& runaway :
         StationPages::runawayPages(RadioStation::interFM)) {
        SCOPED_TRACE(runaway.name);
        EXPECT_EQ(parse(runaway.page), runaway.expected);
    }
}

TEST(InterFMParser, ReadsALongList)
{
    // About 2 MB of items after the first: linear work that no bound may cut off.
    const std::string later = times(item({.title = "Later"}), 2'000'000 / 250);
    // The division gives 8000 further items. The first must still be returned, so a limit on input
    // size or matching steps that this page exceeds would show up here as a failure.
    EXPECT_EQ(parse(list(item({}) + later)), track("First Song", "First Artist", "9:58"));
}
