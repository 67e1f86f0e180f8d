// SPDX-License-Identifier: MIT
#include "ProgramContract.h"

#include <gtest/gtest.h>

// Pins the link format in both directions: stationFromLink turns a URL into an optional station,
// and stationLink builds the URL for a station. The first test feeds literal URLs and expects
// nullopt for near misses, while the second goes from station to link and back. Together the rows
// fix an order of steps: the path is split at "/" before percent escapes are decoded. So
// "%74okyoFM" names tokyoFM, while "tokyoFM%2finterFM" stays one component and matches no station.
TEST(ProgramContract, ALinkNamesAStationOnlyInTheExactForm)
{
    const struct {
        const char* url;
        std::optional<RadioStation> station;
    } rows[] = {
        {"pomionair://station/jWave", RadioStation::jWave},
        {"pomionair://station/tokyoFM", RadioStation::tokyoFM},
        {"pomionair://station/interFM", RadioStation::interFM},
        // Only the last path component counts.
        {"pomionair://station/extra/jWave", RadioStation::jWave},
        {"pomionair://station/interFM/", RadioStation::interFM},
        {"pomionair://station/%74okyoFM", RadioStation::tokyoFM},
        {"pomionair://station/interFM?from=widget#top", RadioStation::interFM},
        {"pomionair://station/jWave/tokyoFM", RadioStation::tokyoFM},
        // Letter case, host, scheme and path all exactly.
        {"pomionair://station/tokyofm", std::nullopt},
        {"pomionair://station/JWAVE", std::nullopt},
        {"pomionair://stations/jWave", std::nullopt},
        {"pomionair://Station/jWave", std::nullopt},
        {"Pomionair://station/jWave", std::nullopt},
        {"https://station/jWave", std::nullopt},
        {"pomionair://station", std::nullopt},
        {"pomionair://station/", std::nullopt},
        {"pomionair://station/?jWave", std::nullopt},
        {"pomionair://station/#jWave", std::nullopt},
        {"pomionair://station/jWave%20", std::nullopt},
        // An escaped "/" belongs to the component it stands in.
        {"pomionair://station/jWave%2F", std::nullopt},
        {"pomionair://station/tokyoFM%2finterFM", std::nullopt},
        {"pomionair://station/extra%2F/jWave", RadioStation::jWave},
        {"pomionair://station/%6AWave", RadioStation::jWave},
        {"pomionair://station/jWave%2", std::nullopt},
        {"pomionair:/station/jWave", std::nullopt},
        {"jWave", std::nullopt},
        {"", std::nullopt},
    };

    // The rows share one assertion, so the trace is what tells which URL failed.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(stationFromLink(row.url), row.station);
    }
}

// The expected links are spelled out as text, because a round trip alone would still pass if both
// functions changed the format together.
TEST(ProgramContract, TheLinkTheWidgetBuildsLeadsBackToItsStation)
{
    const struct {
        RadioStation station;
        const char* link;
    } rows[] = {
        {RadioStation::jWave, "pomionair://station/jWave"},
        {RadioStation::tokyoFM, "pomionair://station/tokyoFM"},
        {RadioStation::interFM, "pomionair://station/interFM"},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.link);
        EXPECT_EQ(stationLink(row.station), row.link);
        EXPECT_EQ(stationFromLink(stationLink(row.station)), row.station);
    }
}
