// SPDX-License-Identifier: MIT
#include "FavouriteArtists.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Each row passes one credit against the same list. A hit needs the whole credit, or a listed part
// of it, to equal a favourite once case, width and surplus spaces are ignored, so "Aimerz" and
// "The Aimer Band" miss.
TEST(FavouriteArtists, MatchesWholeCreditsAndListedPartsOfJointOnes)
{
    // Expected values are indexes into this list, so reordering it breaks the rows. "AC/DC" holds
    // a slash itself and must still match whole.
    const std::vector<std::string> favourites{"Aimer", "ミナト ユウキ", "YOASOBI", "AC/DC"};

    struct Row {
        const char* credit;
        std::optional<std::size_t> expected;
    };

    const Row rows[] = {
        {"Aimer", 0},
        {"aimer", 0},
        {"ＡＩＭＥＲ", 0},
        {"  Aimer ", 0},
        {"ﾐﾅﾄ ﾕｳｷ", 1},
        {"ミナト　　ユウキ", 1},
        {"ミナト ユウキ & ザ・ハーバーズ", 1},
        {"ザ・ハーバーズ＆ミナト ユウキ", 1},
        {"Aimer feat. ミナト ユウキ", 0},
        {"Someone Feat. Aimer", 0},
        {"Someone ft. YOASOBI", 2},
        {"Someone featuring YOASOBI", 2},
        {"Someone × Aimer", 0},
        {"Someone×Aimer", 0},
        {"Someone X Aimer", 0},
        {"Someone、YOASOBI", 2},
        {"Someone, YOASOBI", 2},
        {"Someone / YOASOBI", 2},
        {"AC/DC", 3},
        // Near misses: a name that only contains a favourite, a favourite that is only part of
        // a name, a name split where no credit separator is.
        {"Aimerz", std::nullopt},
        {"Aim", std::nullopt},
        {"The Aimer Band", std::nullopt},
        {"ミナト", std::nullopt},
        {"ザ・ハーバーズ", std::nullopt},
        {"AC", std::nullopt},
        {"Maxim", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(matchingFavourite(favourites, row.credit), row.expected) << row.credit;
    }
}

TEST(FavouriteArtists, NoFavouriteMatchesWhenTheListIsEmptyOrItsNamesAreBlank)
{
    // The result is an absent index, which differs from index 0, the first favourite.
    EXPECT_EQ(matchingFavourite({}, "Aimer"), std::nullopt);
    const std::vector<std::string> blank{"", "   "};
    EXPECT_EQ(matchingFavourite(blank, ""), std::nullopt);
    // The blank between the two ampersands must not pair up with a blank favourite.
    EXPECT_EQ(matchingFavourite(blank, "A &  & B"), std::nullopt);
}

TEST(FavouriteArtists, PartsOfAFavouritesOwnJointNameDoNotMatchAlone)
{
    // Only the credit is split, not the favourite, so "Simon" alone finds nothing.
    const std::vector<std::string> favourites{"Simon & Garfunkel"};
    EXPECT_EQ(matchingFavourite(favourites, "Simon & Garfunkel"), 0U);
    EXPECT_EQ(matchingFavourite(favourites, "SIMON ＆ GARFUNKEL"), 0U);
    EXPECT_EQ(matchingFavourite(favourites, "Simon"), std::nullopt);
}

} // namespace
