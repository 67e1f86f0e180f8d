// SPDX-License-Identifier: MIT
#include "RadioJson.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// The loop compares with rawValue itself, so it would follow a renamed value without complaint.
// The literal in the last line pins one spelling, quotes included.
TEST(RadioJson, StationIsItsRawValueString)
{
    for (RadioStation station : RadioStations::allCases) {
        SCOPED_TRACE(rawValue(station));
        const json encoded = station;
        EXPECT_EQ(encoded, json(std::string(rawValue(station))));
        EXPECT_EQ(encoded.get<RadioStation>(), station);
    }
    EXPECT_EQ(json(RadioStation::tokyoFM).dump(), "\"tokyoFM\"");
}

TEST(RadioJson, StationDecodingFailsForAnythingButAnExactRawValue)
{
    struct Row {
        const char* name;
        json value;
    };

    const Row rows[] = {
        {"capital first letter", "TokyoFM"},
        {"all lower case", "interfm"},
        {"display name", "J-WAVE"},
        {"empty string", ""},
        {"number", 1},
        {"null", nullptr},
        {"object", {{"rawValue", "jWave"}}},
    };
    // json::exception is the base class of the library's errors, so a wrong type and an unknown
    // name may fail in different ways and still pass here.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW(row.value.get<RadioStation>(), json::exception);
    }
}

TEST(RadioJson, TrackWritesArtworkURLOnlyWhenPresent)
{
    const RadioTrack withCover{"夜間飛行", "ナイトバード", "23:05",
                               "https://covers.example/image/0123456789abcdef"};
    const RadioTrack withoutCover{"夜間飛行", "ナイトバード", "23:05", std::nullopt};

    // Parsed values are compared, so key order and white space do not count. A null artworkURL
    // would still differ from a missing one, which shows that the key is left out.
    EXPECT_EQ(json(withCover), json::parse(R"({"title":"夜間飛行","artist":"ナイトバード",
        "airedAt":"23:05","artworkURL":"https://covers.example/image/0123456789abcdef"})"));
    EXPECT_EQ(json(withoutCover),
              json::parse(R"({"title":"夜間飛行","artist":"ナイトバード","airedAt":"23:05"})"));
    EXPECT_EQ(json(withCover).get<RadioTrack>(), withCover);
    EXPECT_EQ(json(withoutCover).get<RadioTrack>(), withoutCover);
}

// Reading is more lenient than writing: null is accepted here although a track without a cover is
// written with no key at all.
TEST(RadioJson, TrackReadsMissingOrNullArtworkURLAsNone)
{
    const RadioTrack expected{"A", "B", "09:00", std::nullopt};
    EXPECT_EQ(json::parse(R"({"title":"A","artist":"B","airedAt":"09:00"})").get<RadioTrack>(),
              expected);
    EXPECT_EQ(json::parse(R"({"title":"A","artist":"B","airedAt":"09:00","artworkURL":null})")
                  .get<RadioTrack>(),
              expected);
}

TEST(RadioJson, TrackDecodingFailsForMissingOrMistypedFields)
{
    struct Row {
        const char* name;
        const char* document;
    };

    // Null is refused for airedAt, though artworkURL allows it. An empty artworkURL is an error
    // too and is not read as no cover.
    const Row rows[] = {
        {"missing airedAt", R"({"title":"A","artist":"B"})"},
        {"missing title", R"({"artist":"B","airedAt":"09:00"})"},
        {"artist not a string", R"({"title":"A","artist":7,"airedAt":"09:00"})"},
        {"airedAt null", R"({"title":"A","artist":"B","airedAt":null})"},
        {"artworkURL a number", R"({"title":"A","artist":"B","airedAt":"09:00","artworkURL":1})"},
        {"artworkURL relative",
         R"({"title":"A","artist":"B","airedAt":"09:00","artworkURL":"/image/abc"})"},
        {"artworkURL empty", R"({"title":"A","artist":"B","airedAt":"09:00","artworkURL":""})"},
        {"not an object", R"(["A","B","09:00"])"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // json::parse could throw the same type, but the documents are all well-formed JSON, so
        // the exception comes from the conversion to RadioTrack.
        EXPECT_THROW(json::parse(row.document).get<RadioTrack>(), json::exception);
    }
}

} // namespace
