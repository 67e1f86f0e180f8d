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

// Gives parseTokyoFM the plain signature that expectParses is handed. The tests build small pages
// from line() and page() and compare the whole parse result, a track or a failure.
ParseResult parse(const std::string& page)
{
    return parseTokyoFM(page);
}

// Neither argument is escaped, so a test can pass entities and tags to see how the parser treats
// them.
std::string line(const std::string& time, const std::string& song)
{
    return "<p class='nowplaying_txt'><span class='nowplaying_time'>" + time +
           "</span> <a class='nowplaying_song' href='/songs/1/'>" + song + "</a></p>";
}

std::string page(const std::string& body)
{
    return "<html><body><h2>ON AIR</h2>" + body + "</body></html>";
}

void expectRows(const std::vector<StationPages::ParseRow>& rows)
{
    StationPages::expectParses(parse, rows);
}

} // namespace

TEST(TokyoFMParser, SplitsTheSongAtTheFirstFullWidthSolidus)
{
    // Only the full-width solidus separates, and only its first occurrence: "Title／Artist／Guest"
    // leaves "Artist／Guest" as the artist, while "AC/DC Song" keeps its ASCII slash. Entities are
    // decoded, tags dropped and white space collapsed before the parts are trimmed. If either part
    // ends up empty, as in "Title ／ &nbsp; ", the parse fails.
    const struct {
        const char* song;
        const char* title; // nullptr: the parse fails with format
        const char* artist;
    } rows[] = {
        {"Title／Artist", "Title", "Artist"},
        {" Title ／ Artist ", "Title", "Artist"},
        {"Title／Artist／Guest", "Title", "Artist／Guest"},
        {"AC/DC Song／Band", "AC/DC Song", "Band"},
        {"Rock &amp; Roll&nbsp;／&nbsp;<b>The</b>\n  Band", "Rock & Roll", "The Band"},
        {"Title/Artist", nullptr, nullptr},
        {"／Artist", nullptr, nullptr},
        {"Title／", nullptr, nullptr},
        {"Title ／ &nbsp; ", nullptr, nullptr},
        // A combining mark makes the solidus part of a larger character.
        {"Title／\u0301Artist", nullptr, nullptr},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.song);
        EXPECT_EQ(parse(page(line("14:05", row.song))),
                  row.title ? track(row.title, row.artist, "14:05") : formatFailure);
    }
}

TEST(TokyoFMParser, TakesTheStartOfTheAiredRange)
{
    // The start time may stand alone or be followed by an ASCII hyphen and an end time; a wave
    // dash, an en dash or other text after it is refused. Hours run past midnight in broadcast
    // style, so 25:30 is kept as printed while 30:00 is too high, and minutes need two digits.
    const struct {
        const char* time;
        const char* airedAt; // nullptr: the parse fails with format
    } rows[] = {
        {"14:05 - 14:09", "14:05"}, {"14:05-14:09", "14:05"},   {"14:05", "14:05"},
        {"9:05", "9:05"},           {"25:30 - 25:34", "25:30"}, {"<b>14:05</b>\n - 14:09", "14:05"},
        {"14:05 ON AIR", nullptr},  {"14:05〜14:09", nullptr},  {"14:05 – 14:09", nullptr},
        {"30:00", nullptr},         {"14:5", nullptr},          {"", nullptr},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.time);
        EXPECT_EQ(parse(page(line(row.time, "Title／Artist"))),
                  row.airedAt ? track("Title", "Artist", row.airedAt) : formatFailure);
    }
}

TEST(TokyoFMParser, ReadsOnlyTheFirstNowPlayingParagraph)
{
    // The paragraph is found by a whole class word, whatever its case or neighbours. Once found,
    // it is the only one read: if its time or link is missing the parse fails, even when a
    // complete paragraph follows, because that one would be an older song shown as the current
    // one.
    expectRows({
        {"class word among others, double quotes, capitals",
         page("<P CLASS=\"top NOWPLAYING_TXT\"><SPAN CLASS=\"NOWPLAYING_TIME\">9:05</SPAN>"
              "<A CLASS=\"NOWPLAYING_SONG\" HREF=\"#\">Title／Artist</A></P>"),
         track("Title", "Artist", "9:05")},
        {"a class that only begins with the word",
         page("<p class='nowplaying_txt_old'><span class='nowplaying_time'>13:58</span>"
              "<a class='nowplaying_song'>Old／Song</a></p>" +
              line("14:05", "Title／Artist")),
         track("Title", "Artist", "14:05")},
        {"the first paragraph wins",
         page(line("14:05", "First／One") + line("14:01", "Second／Two")),
         track("First", "One", "14:05")},
        {"the first paragraph lacks the link",
         page("<p class='nowplaying_txt'><span class='nowplaying_time'>14:05</span></p>" +
              line("14:01", "Second／Two")),
         formatFailure},
        {"the time span after the paragraph is not seen",
         page("<p class='nowplaying_txt'><a class='nowplaying_song'>T／A</a></p>"
              "<span class='nowplaying_time'>14:05</span>"),
         formatFailure},
        {"a link of another class",
         page("<p class='nowplaying_txt'><span class='nowplaying_time'>14:05</span>"
              "<a class='song'>T／A</a></p>"),
         formatFailure},
        {"no paragraph", page("<p class='onair'>Title／Artist</p>"), formatFailure},
    });
}

TEST(TokyoFMParser, LimitsTitleAndArtistTo220Characters)
{
    // The limit counts characters, not bytes: 220 times 曲 is 660 bytes in UTF-8 and still passes.
    // One more in either part refuses the whole track instead of cutting it short.
    const std::string longest = times("曲", 220);
    const std::string tooLong = times("曲", 221);
    expectRows({
        {"220 and 220", page(line("14:05", longest + "／" + longest)),
         track(longest, longest, "14:05")},
        {"221-character title", page(line("14:05", tooLong + "／A")), formatFailure},
        {"221-character artist", page(line("14:05", "T／" + tooLong)), formatFailure},
    });
}

TEST(TokyoFMParser, ReadsTheTopPage)
{
    // The built pages above hold little more than one paragraph; this one checks that the song is
    // also found in a full page.
    EXPECT_EQ(parse(readFixture("tokyoFM-page.html")), StationPages::tokyoFMTrack);
}

TEST(TokyoFMParser, GivesUpOnPagesThatMakeThePatternsRunAway)
{
    // Each page comes with its own expected result, so the parser has to return a definite answer
    // on such input and not merely survive it.
    for (const StationPages::RunawayPage& runaway :
         StationPages::runawayPages(RadioStation::tokyoFM)) {
        SCOPED_TRACE(runaway.name);
        EXPECT_EQ(parse(runaway.page), runaway.expected);
    }
}
