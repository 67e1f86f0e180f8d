// SPDX-License-Identifier: MIT
#include "Fixtures.h"
#include "HtmlText.h"
#include "RadioPageParser.h"
#include "StationPages.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using StationPages::formatFailure;
using StationPages::times;
using StationPages::track;

// The only host from which this file's parse accepts a cover. The address below has to stay on it,
// or the rows that expect a cover lose theirs.
const std::string coverHost = "cdn.j-wave.co.jp";
// An acceptable address: https, the cover host, "/image/" and exactly 40 hex digits. The digits
// mix small and capital letters because both are allowed.
const std::string cover = "https://cdn.j-wave.co.jp/image/0123456789abcdef0123456789ABCDEF01234567";

// Binds the parser to coverHost so it fits the table check. Tests about the host itself call
// parseJWave directly.
ParseResult parse(const std::string& page)
{
    return parseJWave(page, coverHost);
}

// Puts the address unquoted into url() within a single-quoted style attribute, so the tests can
// add a query or change the host without touching the markup.
std::string figure(const std::string& url)
{
    return "<figure class='jacket' style='background-image: url(" + url + ")'></figure>";
}

// Builds the part that holds all three required fields. Values go in unescaped, so a test can pass
// tags, entities or an empty time; the defaults "Artist" and "14:38" reappear in the expected
// tracks.
std::string songInfo(const std::string& title, const std::string& artist = "Artist",
                     const std::string& time = "14:38")
{
    return "<div class='song_info'><h4>" + title + "</h4><p class='txt_artist'>" + artist +
           "</p><p class='time'>" + time + "</p></div>";
}

// The block is followed by another one holding a complete song, so a block that runs on too far
// reads "Later" instead of failing.
std::string page(const std::string& block)
{
    // The block ends at the next id that starts with "block_" and has more after it, here
    // block_onair, and not at a closing div. Rows can therefore leave their div open or close
    // inner ones without changing where the block ends.
    return "<html><body><div id='block_nowplaying'>" + block + "</div><div id='block_onair'>" +
           songInfo("Later", "Other", "10:00") + "</div></body></html>";
}

void expectRows(const std::vector<StationPages::ParseRow>& rows)
{
    StationPages::expectParses(parse, rows);
}

} // namespace

// The block is found by its id attribute, then the song-info tag within it, and the fields are
// read only after that tag. Title, artist and time are all required; the cover is optional.
TEST(JWaveParser, ReadsTheSongAfterTheSongInfoTagOfTheNowPlayingBlock)
{
    // Time classes match from the start of a word and may go on: "song_time" is passed over, but
    // "time-now" in "sub time-now" counts, so 14:05 wins over the later 15:00. The block's name in
    // a script, a class, another attribute or plain text must not be taken for the id.
    expectRows({
        {"fields cleaned, cover from the head",
         page(figure(cover) + songInfo("Song &amp;\n  Title", "An  Artist", " 25:10 ")),
         track("Song & Title", "An Artist", "25:10", cover)},
        {"capitals and double quotes",
         "<DIV ID=\"BLOCK_NOWPLAYING\"><DIV CLASS=\"SONG_INFO\"><H4 CLASS=\"TTL\">Loud</H4>"
         "<P CLASS=\"TXT_ARTIST\">Caps</P><P CLASS=\"TIME\">9:05</P></DIV></DIV>",
         track("Loud", "Caps", "9:05")},
        {"fields before the song-info tag are not read",
         page("<h4>Program</h4><p class='txt_artist'>Host</p><p class='time'>12:00</p>" +
              songInfo("Song")),
         track("Song", "Artist", "14:38")},
        {"first element of each kind wins",
         page("<div class='box song_info'><h4 class='ttl'>First</h4><h4>Second</h4>"
              "<p class='txt_artist'>One</p><p class='txt_artist'>Two</p>"
              "<p class='song_time'>11:11</p><p class='sub time-now'>14:05</p>"
              "<p class='time'>15:00</p></div>"),
         track("First", "One", "14:05")},
        {"an id of just block_ does not end the block",
         page("<div id='block_'></div>" + songInfo("Song")), track("Song", "Artist", "14:38")},
        {"the id's value named before the block",
         "<script>show('block_nowplaying');</script><section class='block_nowplaying-wrap' "
         "data-role=\"block_nowplaying\"><div data-x='1' id = \"block_nowplaying\">" +
             songInfo("Song") + "</div></section>",
         track("Song", "Artist", "14:38")},
        {"the id's value in text right before the tag",
         "<a href='#main'>Skip to block_nowplaying<div id='block_nowplaying'>" + songInfo("Song") +
             "</div>",
         track("Song", "Artist", "14:38")},
        {"100 tags naming _nowplaying before the block",
         times("<span data-role='x_nowplaying'>.</span>", 100) + "<div id='block_nowplaying'>" +
             songInfo("Song") + "</div>",
         track("Song", "Artist", "14:38")},
        {"the first block_nowplaying wins",
         "<div id='block_nowplaying'>" + songInfo("One") + "</div><div id='block_nowplaying'>" +
             songInfo("Two") + "</div>",
         track("One", "Artist", "14:38")},
        {"a song_info class outside the block does not count",
         songInfo("Outside") + "<div id='block_nowplaying'><p>nothing yet</p></div>",
         formatFailure},
        {"a class named block_nowplaying is not the block",
         "<div class='block_nowplaying'>" + songInfo("Song") + "</div>", formatFailure},
        {"the next block begins before any song info",
         page("<p>soon</p><section id=\"BLOCK_NEXT\"></section>" + songInfo("Song")),
         formatFailure},
        {"no title",
         page("<div class='song_info'><p class='txt_artist'>A</p><p class='time'>9:00</p>"),
         formatFailure},
        {"no artist", page("<div class='song_info'><h4>T</h4><p class='time'>9:00</p>"),
         formatFailure},
        {"no time", page("<div class='song_info'><h4>T</h4><p class='txt_artist'>A</p>"),
         formatFailure},
        {"title of only an image", page(songInfo("<img src='x.png'>")), formatFailure},
        {"artist of only spaces", page(songInfo("T", "&nbsp; \n")), formatFailure},
    });
}

// A missing or refused cover does not fail the parse: each row still expects the song. A figure
// counts only between the start of the block and the song-info tag, and not inside a comment.
TEST(JWaveParser, CoverComesOnlyFromAnAcceptedFigureInTheHead)
{
    const std::string details = songInfo("Song");
    // The refused addresses each change one thing about a good one. Dropping the first digit
    // leaves 39, and adding "8" makes 41, so the length has to be exactly 40.
    const std::string hex40 = "0123456789abcdef0123456789abcdef01234567";
    // The commented-out figure uses an address made of the letter f, which is valid in itself. If
    // comments were not removed first, that address would be returned and the row would fail.
    expectRows({
        {"padded url among other properties",
         page("<figure class=\"jacket\" style=\"width: 160px; background-image : url(  " + cover +
              "  );\"></figure>" + details),
         track("Song", "Artist", "14:38", cover)},
        {"commented-out figure before the real one",
         page("<!-- " + figure("https://cdn.j-wave.co.jp/image/" + std::string(40, 'f')) + " -->" +
              figure(cover) + details),
         track("Song", "Artist", "14:38", cover)},
        {"figure only inside a comment", page("<!--" + figure(cover) + "-->" + details),
         track("Song", "Artist", "14:38")},
        {"figure after the song-info tag", page(details + figure(cover)),
         track("Song", "Artist", "14:38")},
        {"figure in an earlier block",
         "<div id='block_top'>" + figure(cover) + "</div><div id='block_nowplaying'>" + details +
             "</div>",
         track("Song", "Artist", "14:38")},
        {"39 hex digits",
         page(figure("https://cdn.j-wave.co.jp/image/" + hex40.substr(1)) + details),
         track("Song", "Artist", "14:38")},
        {"41 hex digits", page(figure("https://cdn.j-wave.co.jp/image/" + hex40 + "8") + details),
         track("Song", "Artist", "14:38")},
        {"another host", page(figure("https://img.example.jp/image/" + hex40) + details),
         track("Song", "Artist", "14:38")},
        {"a size query", page(figure(cover + "?w=300") + details),
         track("Song", "Artist", "14:38")},
        {"plain http", page(figure("http://cdn.j-wave.co.jp/image/" + hex40) + details),
         track("Song", "Artist", "14:38")},
    });
}

// The accepted host is a parameter, so the same page gives different covers for different hosts.
TEST(JWaveParser, TakesCoversFromTheHostItIsGiven)
{
    // The dots of the host are literal: the figure on "coversXexample.test" is passed over.
    const std::string hex40(40, 'b');
    // The unwanted figure stands first. This also shows that a refused figure does not end the
    // search, because the second one is still found.
    const std::string html =
        page(figure("https://coversXexample.test/image/" + hex40) +
             figure("https://covers.example.test/image/" + hex40) + songInfo("Song"));
    EXPECT_EQ(parseJWave(html, "covers.example.test"),
              track("Song", "Artist", "14:38", "https://covers.example.test/image/" + hex40));
    // Neither figure is on this host, so the song comes back without a cover.
    EXPECT_EQ(parseJWave(html, coverHost), track("Song", "Artist", "14:38"));
}

// Read as a pattern, "[::1]" would be a character class that matches a single colon or 1. The two
// checks tell that reading from the literal text.
TEST(JWaveParser, QuotesTheWholeCoverHostInThePattern)
{
    const std::string hex40(40, 'c');
    const std::string url = "https://[::1]/image/" + hex40;
    EXPECT_EQ(parseJWave(page(figure(url) + songInfo("Song")), "[::1]"),
              track("Song", "Artist", "14:38", url));
    // Here the host is a single colon, which the character class would accept. With the host
    // quoted the figure is refused and only the cover is lost.
    EXPECT_EQ(parseJWave(page(figure("https://:/image/" + hex40) + songInfo("Song")), "[::1]"),
              track("Song", "Artist", "14:38"));
}

// 333333 rows of 45 bytes make about 15 million bytes, just under the 16,000,000 that the fetch
// tests expect as the body limit. Ordinary pages of that size must still parse.
TEST(JWaveParser, ReadsLongOrdinaryPagesUpToThePageCap)
{
    // A block with no later block id runs to the end of a 16 MB page.
    const std::string rows = times("<li class='row'><a href='/x'>曲名</a></li>\n", 16'000'000 / 48);
    EXPECT_EQ(parse("<div id='block_nowplaying'>" + songInfo("Song") + rows),
              track("Song", "Artist", "14:38"));
    // The same rows now come before the block, which tests the search for the block's start
    // instead of the reading of a long block.
    EXPECT_EQ(parse(rows + "<div id='block_nowplaying'>" + songInfo("Song")),
              track("Song", "Artist", "14:38"));
}

// Hours run from 0 to 29, unlike the InterFM parser, which stops at 23. The time must be the whole
// field once tags and outer whitespace are gone, so "14:05 ON AIR" fails, and full-width digits
// are not accepted.
TEST(JWaveParser, AcceptsClockTimesUpToHour29)
{
    const struct {
        const char* time;
        const char* airedAt; // nullptr: the parse fails with format
    } rows[] = {
        {"9:05", "9:05"},
        {"09:05", "09:05"},
        {"0:00", "0:00"},
        {"29:59", "29:59"},
        {"<b>14:05</b>", "14:05"},
        {"\n 14:05 \n", "14:05"},
        {"30:00", nullptr},
        {"7:5", nullptr},
        {"14:05 ON AIR", nullptr},
        {"14:05-14:09", nullptr},
        {"", nullptr},
        {"１４:０５", nullptr},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.time);
        const ParseResult result = parse(page(songInfo("Song", "Artist", row.time)));
        EXPECT_EQ(result, row.airedAt ? track("Song", "Artist", row.airedAt) : formatFailure);
    }
}

// The limit counts what a reader sees as one character. The longest accepted field here has 440
// code points and 1320 bytes, and it must come back in the same decomposed form it had on the
// page.
TEST(JWaveParser, LimitsTitleAndArtistTo220Characters)
{
    // "か" with a combining voiced mark: one character of two code points.
    const std::string ga = "か\u3099";
    const std::string longest = times(ga, 220);
    const std::string tooLong = times(ga, 221);
    expectRows({
        {"220-character title", page(songInfo(longest)), track(longest, "Artist", "14:38")},
        {"221-character title", page(songInfo(tooLong)), formatFailure},
        {"220-character artist", page(songInfo("T", longest)), track("T", longest, "14:38")},
        {"221-character artist", page(songInfo("T", tooLong)), formatFailure},
    });
}

// The cut is counted from just after the block's opening tag. Whatever lies beyond it is not read,
// so a field that crosses it makes the parse fail.
TEST(JWaveParser, ReadsOnlyTheFirst24000CharactersOfTheBlock)
{
    // The fields end with the time paragraph's closing tag; the filler characters are two code
    // points each, so counting code points or code units would cut too early.
    const std::string fields =
        "<div class='song_info'><h4>T</h4><p class='txt_artist'>A</p><p class='time'>9:05</p>";
    // The fields are plain ASCII, so size() equals their number of characters: 84. That leaves
    // 23916 filler characters, and 23916 + 84 ends exactly at 24000.
    const int room = 24000 - static_cast<int>(fields.size());
    const std::string ga = "か\u3099";
    // With one more filler character, the last ">" of the time paragraph falls outside the cut and
    // the time is no longer complete. In the third row the filler alone uses up all 24000
    // characters.
    expectRows({
        {"fields end at the last kept character", page(times(ga, room) + fields),
         track("T", "A", "9:05")},
        {"fields end one character later", page(times(ga, room + 1) + fields), formatFailure},
        {"song info begins after the cut", page(times(ga, 24000) + fields), formatFailure},
    });
}

TEST(JWaveParser, ReadsTheSongListPage)
{
    EXPECT_EQ(parse(readFixture("jWave-page.html")), StationPages::jWaveTrack);
}

// As with the other station, the expected result comes with each page. The trace names the page,
// since the pages themselves are poor failure messages.
TEST(JWaveParser, GivesUpOnPagesThatMakeThePatternsRunAway)
{
    for (const StationPages::RunawayPage& runaway :
         StationPages::runawayPages(RadioStation::jWave)) {
        SCOPED_TRACE(runaway.name);
        EXPECT_EQ(parse(runaway.page), runaway.expected);
    }
}
