// SPDX-License-Identifier: MIT
#include "RadioPageParser.h"

#include "Fixtures.h"
#include "RadioSettings.h"
#include "StationPages.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// Taken from the built-in settings rather than spelled out, so the covers in the expected tracks
// are judged against the default cover host.
const std::string coverHost = RadioSettings::builtIn().coverImageHost;
using StationPages::formatFailure;

} // namespace

TEST(RadioPageParser, HandsEachPageToTheParserOfTheGivenStation)
{
    // Each page is parsed once as its own station and once as each of the others. Only the station
    // argument picks the parser: a page of another station is a format failure, with no attempt to
    // recognise whose it is. The empty interFM page gives noRecentTracks under its own parser
    // alone, which keeps "no songs listed" apart from "page not understood".
    const struct {
        const char* fixture;
        RadioStation station;
        ParseResult expected;
    } rows[] = {
        {"jWave-page.html", RadioStation::jWave, StationPages::jWaveTrack},
        {"jWave-page.html", RadioStation::tokyoFM, formatFailure},
        {"jWave-page.html", RadioStation::interFM, formatFailure},
        {"tokyoFM-page.html", RadioStation::tokyoFM, StationPages::tokyoFMTrack},
        {"tokyoFM-page.html", RadioStation::jWave, formatFailure},
        {"tokyoFM-page.html", RadioStation::interFM, formatFailure},
        {"interFM-page.html", RadioStation::interFM, StationPages::interFMTrack},
        {"interFM-page.html", RadioStation::jWave, formatFailure},
        {"interFM-page.html", RadioStation::tokyoFM, formatFailure},
        {"interFM-empty.html", RadioStation::interFM,
         std::unexpected(RadioSource::Failure::noRecentTracks())},
        {"interFM-empty.html", RadioStation::jWave, formatFailure},
        {"interFM-empty.html", RadioStation::tokyoFM, formatFailure},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.fixture) + " as " + std::string(rawValue(row.station)));
        EXPECT_EQ(RadioPageParser::parse(readFixture(row.fixture), row.station, coverHost),
                  row.expected);
    }
}

TEST(RadioPageParser, AcceptsCoversOnlyFromTheCoverHostItIsGiven)
{
    // A cover from another host costs the track only its artwork URL; title, artist and time must
    // still come through, so the expected value is the full track with that one field cleared.
    RadioTrack withoutCover = StationPages::jWaveTrack;
    withoutCover.artworkURL.reset();
    EXPECT_EQ(RadioPageParser::parse(readFixture("jWave-page.html"), RadioStation::jWave,
                                     "images.example.test"),
              withoutCover);
}
