// SPDX-License-Identifier: MIT
#include "FetchError.h"
#include "RadioReading.h"
#include "RadioSource.h"
#include "RadioStation.h"

#include <gtest/gtest.h>

// Pins the fixed values of the station, failure and reading types: spelling, order, user-visible
// text and equality. Most tests walk a table of inputs and expected results, with a trace naming
// the row so that a failure points to its data. The reading tests compare whole structs, so the
// checks on the fixed readings are only as strong as the field-by-field equality tested before
// them.
TEST(RadioStation, LooksUpOnlyExactRawValues)
{
    // The round trip has to hold for each case: turning a station into its raw value and looking
    // that up must give the same station back.
    for (RadioStation station : RadioStations::allCases) {
        EXPECT_EQ(RadioStations::fromRawValue(rawValue(station)), station);
    }
    // The lookup neither folds case nor trims, so "interfm" finds nothing although it is the
    // display name of interFM, and " jWave" fails for its leading space.
    for (const char* text : {"InterFM", "interfm", "INTERFM", "jwave", "TokyoFM", "", " jWave"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(RadioStations::fromRawValue(text), std::nullopt);
    }
}

TEST(RadioStation, CatalogueInListOrder)
{
    // Rows stand in the order of allCases, because the loop pairs the two by index; moving a
    // station in one list means moving it in the other.
    const struct {
        RadioStation station;
        const char* rawValue;
        const char* displayName;
        const char* frequency;
        const char* path;
    } rows[] = {
        {RadioStation::jWave, "jWave", "J-WAVE", "81.3 FM", "/songlist/"},
        {RadioStation::tokyoFM, "tokyoFM", "TOKYO FM", "80.0 FM", "/"},
        {RadioStation::interFM, "interFM", "interfm", "89.7 FM", "/search"},
    };

    // This stops the test on a mismatch, since the loop indexes allCases by row number and would
    // read past the end of a shorter list.
    ASSERT_EQ(RadioStations::allCases.size(), std::size(rows));
    for (std::size_t index = 0; index < std::size(rows); ++index) {
        const auto& row = rows[index];
        SCOPED_TRACE(row.rawValue);
        EXPECT_EQ(RadioStations::allCases[index], row.station);
        EXPECT_EQ(rawValue(row.station), row.rawValue);
        EXPECT_EQ(displayName(row.station), row.displayName);
        EXPECT_EQ(frequency(row.station), row.frequency);
        EXPECT_EQ(pagePath(row.station), row.path);
        // A station must hash exactly like the text of its raw value, not like the number of its
        // enumerator.
        EXPECT_EQ(std::hash<RadioStation>{}(row.station),
                  std::hash<std::string_view>{}(row.rawValue));
    }
}

TEST(RadioSourceFailure, Messages)
{
    using RadioSource::Failure;

    // The status number is printed as given, without a range check or digit grouping: 0, -1 and
    // 10000 appear unchanged in the message.
    const struct {
        Failure failure;
        const char* message;
    } rows[] = {
        {Failure::status(503), "公式サイトから取得できません（HTTP 503）"},
        {Failure::status(404), "公式サイトから取得できません（HTTP 404）"},
        {Failure::status(0), "公式サイトから取得できません（HTTP 0）"},
        {Failure::status(-1), "公式サイトから取得できません（HTTP -1）"},
        {Failure::status(10000), "公式サイトから取得できません（HTTP 10000）"},
        {Failure::response(), "応答を確認できませんでした"},
        {Failure::format(), "公式サイトの曲情報を読み取れませんでした"},
        {Failure::unavailable(), "取得先を確認中です"},
        {Failure::noRecentTracks(), "直近の掲載曲はありません"},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        EXPECT_EQ(row.failure.errorDescription(), row.message);
        // Wrapping the failure in a FetchError must not alter its text, so both routes are held to
        // the same message.
        EXPECT_EQ(detailText(FetchError(row.failure)), row.message);
    }
    // Two failures of the same kind still differ when their status codes differ.
    EXPECT_NE(Failure::status(503), Failure::status(504));
}

TEST(FetchError, TransportDetailFallsBackWhenItHasNoDescription)
{
    EXPECT_EQ(detailText(TransportError{28, "時間切れ"}), "時間切れ");
    // An empty description triggers the general text; the number beside it shows up in neither
    // result.
    EXPECT_EQ(detailText(TransportError{42, ""}), "通信できませんでした");
}

TEST(RadioReading, EqualityComparesEveryFieldIncludingArtworkBytes)
{
    const RadioReading base{.track = RadioTrack{"T", "A", "9:05", std::nullopt},
                            .checkedAt = RadioTime{},
                            .status = RadioStatus::live,
                            .detail = std::nullopt,
                            .artwork = std::nullopt};
    RadioReading same = base;
    EXPECT_EQ(same, base);

    RadioReading withArtwork = base;
    withArtwork.artwork = Bytes{1, 2, 3};
    EXPECT_NE(withArtwork, base);
    RadioReading otherArtwork = withArtwork;
    // The same length with only the last byte changed, so comparing sizes or mere presence of
    // artwork would not tell the two apart.
    otherArtwork.artwork = Bytes{1, 2, 4};
    EXPECT_NE(otherArtwork, withArtwork);

    RadioReading withCover = base;
    withCover.track->artworkURL = "https://covers.test/image/x";
    EXPECT_NE(withCover, base);
}

TEST(RadioReading, FixedReadings)
{
    const RadioReading& sample = RadioReading::sample();
    // The checks below dereference the track, so the test has to stop here if there is none.
    ASSERT_TRUE(sample.track);
    EXPECT_EQ(sample.track->title, "シティライト");
    EXPECT_EQ(sample.track->artist, "サンプルアーティスト");
    EXPECT_EQ(sample.track->airedAt, "14:38");
    EXPECT_EQ(sample.track->artworkURL, std::nullopt);
    EXPECT_EQ(sample.checkedAt, std::nullopt);
    EXPECT_EQ(sample.status, RadioStatus::demo);
    EXPECT_EQ(sample.detail, "表示サンプル • 実際の放送ではありません");
    EXPECT_EQ(sample.artwork, std::nullopt);

    const RadioReading& placeholder = RadioReading::loadingPlaceholder();
    EXPECT_EQ(placeholder, (RadioReading{.track = std::nullopt,
                                         .checkedAt = std::nullopt,
                                         .status = RadioStatus::loading,
                                         .detail = "J-WAVE の放送曲を確認中",
                                         .artwork = std::nullopt}));
}
