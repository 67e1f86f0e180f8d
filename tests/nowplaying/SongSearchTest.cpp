// SPDX-License-Identifier: MIT
#include "SongSearch.h"

#include <gtest/gtest.h>

namespace {

// Each service puts the same encoded query, title and artist joined by a space, behind its own
// address. The index into songSearchServices matters: 0 is YouTube Music, 1 is Spotify and 2 is
// Apple Music.
TEST(SongSearch, EachServiceGetsTitleAndArtistPercentEncoded)
{
    struct Row {
        const char* title;
        const char* artist;
        const char* query;
    };

    // A space becomes %20, never a plus sign, and other text is encoded byte by byte in UTF-8, so
    // 夜 gives %E5%A4%9C. With an empty artist no separating space is left at the end.
    const Row rows[] = {
        {"Night Drive", "Coast", "Night%20Drive%20Coast"},
        {"夜明け", "ミナト", "%E5%A4%9C%E6%98%8E%E3%81%91%20%E3%83%9F%E3%83%8A%E3%83%88"},
        {"Rock & Roll", "A+B", "Rock%20%26%20Roll%20A%2BB"},
        {"#1 Hit", "50/50", "%231%20Hit%2050%2F50"},
        {"100% Pure?", "a=b", "100%25%20Pure%3F%20a%3Db"},
        {"safe-_.~", "", "safe-_.~"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(songSearchURL(songSearchServices[0], row.title, row.artist),
                  std::string("https://music.youtube.com/search?q=") + row.query)
            << row.title;
        EXPECT_EQ(songSearchURL(songSearchServices[1], row.title, row.artist),
                  std::string("https://open.spotify.com/search/") + row.query)
            << row.title;
        EXPECT_EQ(songSearchURL(songSearchServices[2], row.title, row.artist),
                  std::string("https://music.apple.com/search?term=") + row.query)
            << row.title;
    }
}

} // namespace
