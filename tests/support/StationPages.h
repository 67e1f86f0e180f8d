// SPDX-License-Identifier: MIT
#pragma once

#include "RadioPageParser.h"
#include "RadioStation.h"
#include "RadioTrack.h"

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

// The latest songs that the station pages under tests/fixtures show, and pages built to make the
// parsers' patterns run away. Shared by the parser tests and the parser benchmark.
namespace StationPages {

inline const std::string jWaveCover =
    "https://cdn.j-wave.co.jp/image/874ea8f2bfe22a0a0bf16c7795567fbf77ca0b5b";

inline const RadioTrack jWaveTrack{
    .title = "夜明けの&ラジオ☆ スター",
    .artist = "ミナト ユウキ & ザ・ハーバーズ",
    .airedAt = "14:38",
    .artworkURL = jWaveCover,
};

inline const RadioTrack tokyoFMTrack{
    .title = "東京/夜間飛行",
    .artist = "ソラノ・ミチ & ツバメ",
    .airedAt = "14:05",
    .artworkURL = std::nullopt,
};

inline const RadioTrack interFMTrack{
    .title = "星降る& 交差点☆",
    .artist = "Nora Vale ＆ ツバメ・楽団",
    .airedAt = "23:52",
    .artworkURL = std::nullopt,
};

inline const ParseResult formatFailure = std::unexpected(RadioSource::Failure::format());

inline ParseResult track(std::string title, std::string artist, std::string airedAt,
                         std::optional<std::string> artworkURL = std::nullopt)
{
    return RadioTrack{std::move(title), std::move(artist), std::move(airedAt),
                      std::move(artworkURL)};
}

// The text `count` times over.
inline std::string times(std::string_view text, int count)
{
    std::string result;
    for (int i = 0; i < count; ++i) {
        result += text;
    }
    return result;
}

struct ParseRow {
    const char* name;
    std::string page;
    ParseResult expected;
};

// Each row's page through the parser, against the row's expectation.
inline void expectParses(ParseResult (*parse)(const std::string& page),
                         const std::vector<ParseRow>& rows)
{
    for (const ParseRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(parse(row.page), row.expected);
    }
}

struct RunawayPage {
    const char* name;
    std::string page;
    // Only a runaway cover search leaves the song readable, without its cover.
    ParseResult expected = formatFailure;
};

// `unit` repeated to about `size` bytes, between `before` and `after`.
inline std::string repeated(std::string_view before, std::string_view unit, std::string_view after,
                            std::size_t size = 3'000'000)
{
    std::string page(before);
    page.reserve(size + before.size() + after.size() + unit.size());
    while (page.size() < size) {
        page += unit;
    }
    page += after;
    return page;
}

inline const std::string jWaveFields =
    "<div class='song_info'><h4>T</h4><p class='txt_artist'>A</p>"
    "<p class='time'>9:05</p></div></div>";

// Tags that begin like the block's long opening tag but are not it, then the block, about
// `size` bytes in all: the block's tag must not be searched for again over what went before it.
inline std::string nearMissTags(std::size_t size)
{
    const std::string opener = times("<a", static_cast<int>(size / 6));
    return times(opener + ">", 2) + opener + " id='block_nowplaying'>" + jWaveFields;
}

// A long run of tags that name the block's id but are not its opening tag, then the block:
// each must be tried, and all these ordinary tries must fit in the work bound.
inline std::string nearMissIds(std::size_t size)
{
    return repeated("", "<div class='x' id='block_nowplaying-x'>",
                    "<div id='block_nowplaying'>" + jWaveFields, size);
}

// Pages on which a pattern has to try a quadratic number of ways before it gives up: an opening
// tag that never closes, repeated, or an element whose closing tag never comes. The smaller ones
// hold the repetition inside an element that is found, so that the rewriting of its text (comment
// removal, tag removal) is what runs away.
inline std::vector<RunawayPage> runawayPages(RadioStation station)
{
    constexpr std::size_t elementSize = 100'000;
    switch (station) {
    case RadioStation::jWave:
        return {
            {"unclosed tag openers", repeated("", "<a", "")},
            {"unclosed tag openers after the block start",
             repeated("<div id='block_nowplaying'>", "<a", "")},
            {"block start repeated without its end", repeated("", "<div id='block_nowplaying", "")},
            {"the id's value repeated outside tags", repeated("", "block_nowplaying>", "")},
            {"unterminated comments in the head",
             repeated("<div id='block_nowplaying'>", "<!--",
                      "<div class='song_info'><h4>T</h4><p class='txt_artist'>A</p>"
                      "<p class='time'>9:05</p></div></div>",
                      20'000),
             track("T", "A", "9:05")},
            {"unclosed tags between the song and the next block",
             repeated("<div id='block_nowplaying'><div class='song_info'><h4>Real</h4>", "<a ",
                      "><div id='block_next'><p class='txt_artist'>Next</p>"
                      "<p class='time'>10:00</p></div>",
                      15'000)},
            {"near-miss tags ahead of the block, 400 KB", nearMissTags(400'000),
             track("T", "A", "9:05")},
            {"near-miss tags ahead of the block, 800 KB", nearMissTags(800'000),
             track("T", "A", "9:05")},
            {"near-miss tags ahead of the block, 1.6 MB", nearMissTags(1'600'000),
             track("T", "A", "9:05")},
            {"near-miss tags ahead of the block, 3.2 MB", nearMissTags(3'200'000),
             track("T", "A", "9:05")},
            {"near-miss ids ahead of the block, 400 KB", nearMissIds(400'000),
             track("T", "A", "9:05")},
            {"near-miss ids ahead of the block, 1.6 MB", nearMissIds(1'600'000),
             track("T", "A", "9:05")},
            {"many stretches that each hold a costly tag",
             times(times("<a ", 1500) + "id='block_nowplayinx' _nowplaying>", 200)},
        };
    case RadioStation::tokyoFM:
        return {
            {"unclosed now-playing paragraphs", repeated("", "<p class='nowplaying_txt'>", "")},
            {"unclosed links inside the line",
             repeated("<p class='nowplaying_txt'><span class='nowplaying_time'>14:05</span>", "<a",
                      "</p>")},
            {"song of unclosed tags",
             repeated("<p class='nowplaying_txt'><span class='nowplaying_time'>14:05</span>"
                      "<a class='nowplaying_song'>",
                      "<b", "／Artist</a></p>", elementSize)},
        };
    case RadioStation::interFM:
        break;
    }
    return {
        {"unclosed song lists", repeated("", "<ul class='music-search__music-list'>", "")},
        {"unclosed items", repeated("<ul class='music-search__music-list'>",
                                    "<li class='music-list__item'>", "</ul>")},
        {"unterminated comments in the list",
         repeated("<ul class='music-search__music-list'>", "<!--", "</ul>", elementSize)},
    };
}

} // namespace StationPages

// Readable expectations for the parser tests: a track's fields, or the failure's case name.
inline void PrintTo(const ParseResult& result, std::ostream* out)
{
    if (!result) {
        *out << "failure " << result.error().name();
        return;
    }
    *out << "track {title \"" << result->title << "\", artist \"" << result->artist
         << "\", airedAt \"" << result->airedAt << "\", artworkURL "
         << (result->artworkURL ? "\"" + *result->artworkURL + "\"" : std::string("none")) << "}";
}
