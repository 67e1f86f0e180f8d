// SPDX-License-Identifier: MIT
#include "RadioMainContent.h"

#include <gtest/gtest.h>

namespace {

// Rows build their expected menus from these two items. Vectors compare in order, so a row that
// lists both also fixes that choosing comes before removing.
const CoverMenuItem chooseItem{CoverTexts::choose, CoverMenuAction::choose};
const CoverMenuItem removeItem{CoverTexts::remove, CoverMenuAction::remove};

RadioReading withTrack(RadioStatus status)
{
    RadioReading reading;
    reading.track = RadioTrack{"Song", "Artist", "14:38", {}};
    reading.status = status;
    return reading;
}

// The track stays unset, whatever the status, so a row can separate what depends on the status
// from what depends on having a song.
RadioReading withoutTrack(RadioStatus status)
{
    RadioReading reading;
    reading.status = status;
    return reading;
}

} // namespace

TEST(RadioMainContent, CoverMenuOnlyForOwnSongsOfStationsWithoutArt)
{
    const Bytes cover{0xFF, 0xD8, 0xFF};

    // The unavailable rows show that the track decides and not the status: without a track the
    // menu is empty, with one it still offers choosing. An empty list of items also means that
    // hasCoverMenu() must be false.
    const struct {
        const char* name;
        RadioStation station;
        RadioReading reading;
        std::optional<Bytes> localCover;
        std::vector<CoverMenuItem> items;
    } rows[] = {
        {"J-WAVE never", RadioStation::jWave, withTrack(RadioStatus::live), cover, {}},
        {"TOKYO FM without a track",
         RadioStation::tokyoFM,
         withoutTrack(RadioStatus::unavailable),
         std::nullopt,
         {}},
        {"TOKYO FM live",
         RadioStation::tokyoFM,
         withTrack(RadioStatus::live),
         std::nullopt,
         {chooseItem}},
        {"InterFM last known with a cover",
         RadioStation::interFM,
         withTrack(RadioStatus::lastKnown),
         cover,
         {chooseItem, removeItem}},
        {"an empty cover is no cover",
         RadioStation::interFM,
         withTrack(RadioStatus::live),
         Bytes{},
         {chooseItem}},
        {"demo sample never", RadioStation::tokyoFM, RadioReading::sample(), cover, {}},
        {"unavailable reading keeping a track",
         RadioStation::tokyoFM,
         withTrack(RadioStatus::unavailable),
         std::nullopt,
         {chooseItem}},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The card flag, the loading flag and the version are the same for each row, so a
        // difference in the menu can come only from the station, the reading or the cover.
        const auto content =
            RadioMainContent::content(row.station, row.reading, row.localCover, false, false, "1");
        EXPECT_EQ(content.coverItems, row.items);
        EXPECT_EQ(content.hasCoverMenu(), !row.items.empty());
    }
}

TEST(RadioMainContent, ControlsFollowTheCardAndTheRefresh)
{
    // All four combinations are listed, which shows that the two flags work independently: the
    // title follows shown alone, and the refresh button follows isLoading alone.
    const struct {
        bool shown;
        bool isLoading;
        const char* toggle;
    } rows[] = {
        {false, false, "カードを表示"},
        {true, false, "カードを隠す"},
        {false, true, "カードを表示"},
        {true, true, "カードを隠す"},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "shown " << row.shown << " loading " << row.isLoading);
        const auto content =
            RadioMainContent::content(RadioStation::interFM, withTrack(RadioStatus::live),
                                      std::nullopt, row.shown, row.isLoading, "0.1.0 (57)");
        EXPECT_EQ(content.cardToggleTitle, row.toggle);
        EXPECT_EQ(content.refreshEnabled, !row.isLoading);
        EXPECT_EQ(content.version, "0.1.0 (57)");
        EXPECT_EQ(content.versionAccessibleName, "アプリのバージョン 0.1.0 (57)");
    }
}

TEST(RadioMainContent, PickerRowsInCatalogueOrder)
{
    // The second station is selected on purpose. The expected rows still start with J-WAVE, so the
    // selection must not move a station to the front.
    const auto content = RadioMainContent::content(
        RadioStation::tokyoFM, RadioReading::loadingPlaceholder(), std::nullopt, false, false, "");
    const std::vector<RadioMainContent::StationRow> rows{
        {RadioStation::jWave, "J-WAVE  81.3 FM"},
        {RadioStation::tokyoFM, "TOKYO FM  80.0 FM"},
        {RadioStation::interFM, "interfm  89.7 FM"},
    };
    EXPECT_EQ(content.stations, rows);
    EXPECT_EQ(content.selected, RadioStation::tokyoFM);
}

TEST(RadioMainContent, RegisteredCoverWinsOverDownloadedArt)
{
    RadioReading reading = withTrack(RadioStatus::live);
    // With downloaded art in place, the checks can tell a replaced picture from a kept one: {9, 9}
    // must replace {1, 2, 3}, while a missing or empty cover leaves {1, 2, 3}.
    reading.artwork = Bytes{1, 2, 3};
    const Bytes cover{9, 9};

    EXPECT_EQ(RadioMainContent::readingWithCover(reading, cover).artwork, cover);
    EXPECT_EQ(RadioMainContent::readingWithCover(reading, std::nullopt), reading);
    EXPECT_EQ(RadioMainContent::readingWithCover(reading, Bytes{}), reading);

    // Only the artwork differs from the input. Comparing whole readings checks that the rest, such
    // as track and status, comes through unchanged.
    RadioReading expected = reading;
    expected.artwork = cover;
    EXPECT_EQ(RadioMainContent::readingWithCover(reading, cover), expected);
}
