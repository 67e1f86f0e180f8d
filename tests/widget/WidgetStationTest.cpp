// SPDX-License-Identifier: MIT
#include "BundleInfo.h"
#include "MemoryLogSink.h"
#include "RadioWidgetSettings.h"
#include "WidgetStationQuery.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Checks how station ids from a fixed catalogue become widget entities, picker suggestions and a
// resolved setting. The fixture gives the query a logger that writes to an in-memory sink, so the
// tests can compare both the returned entities and the lines logged on the way. This helper
// reduces entities to their ids, which lets a whole result be compared in order at once. Ids match
// exactly, so other capitals or a stray space make an id unknown.
std::vector<std::string> idsOf(const std::vector<WidgetStation>& stations)
{
    std::vector<std::string> ids;
    for (const WidgetStation& station : stations) {
        ids.push_back(station.id);
    }
    return ids;
}

class WidgetStationQueryTest : public testing::Test {
protected:
    // Has to stay above query: members are initialised in declaration order, and the query's
    // logger is built from this pointer.
    std::shared_ptr<MemoryLogSink> sink = std::make_shared<MemoryLogSink>();
    WidgetStationQuery query{Logger(std::string(widgetIdentifier), "RadioTimeline", sink)};
};

TEST(WidgetStationTest, TitleIsNameAndFrequencyOrUnknown)
{
    const struct {
        const char* id;
        const char* title;
    } rows[] = {
        {"jWave", "J-WAVE 81.3 FM"},
        {"tokyoFM", "TOKYO FM 80.0 FM"},
        {"interFM", "interfm 89.7 FM"},
        {"tokyofm", "放送局不明"},
        {"JWAVE", "放送局不明"},
        {" interFM", "放送局不明"},
        {"", "放送局不明"},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(WidgetStation(row.id).title(), row.title);
    }
    // Ties the two constructors together: a station built from the enum value carries the raw
    // value as its id, the same text the string constructor takes.
    for (RadioStation station : RadioStations::allCases) {
        EXPECT_EQ(WidgetStation(station).id, rawValue(station));
    }
}

TEST_F(WidgetStationQueryTest, EntitiesKeepOrderAndDuplicatesAndDropUnknownIds)
{
    // The log line lists the ids as requested, not as found, so noSuchStation appears in it
    // although no entity comes back. An empty id still takes its place in the join, which gives
    // the two adjacent commas in "TokyoFM,,INTERFM".
    const struct {
        const char* name;
        std::vector<std::string> ids;
        std::vector<std::string> found;
        const char* logged;
    } rows[] = {
        {"unknown in the middle",
         {"tokyoFM", "noSuchStation", "jWave"},
         {"tokyoFM", "jWave"},
         "Station IDs requested: tokyoFM,noSuchStation,jWave"},
        {"empty list", {}, {}, "Station IDs requested: "},
        {"duplicates",
         {"interFM", "interFM"},
         {"interFM", "interFM"},
         "Station IDs requested: interFM,interFM"},
        {"wrong case and empty ids",
         {"TokyoFM", "", "INTERFM"},
         {},
         "Station IDs requested: TokyoFM,,INTERFM"},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // All rows share one sink, so each counts from the lines already there and expects exactly
        // one more.
        const std::size_t before = sink->lines().size();
        EXPECT_EQ(idsOf(query.entities(row.ids)), row.found);
        const std::vector<LogLine> lines = sink->lines();
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_EQ(lines.back(),
                  (LogLine{std::string(widgetIdentifier), "RadioTimeline", row.logged}));
    }
}

TEST_F(WidgetStationQueryTest, SuggestionsAreEveryStationInCatalogueOrder)
{
    const std::vector<WidgetStation> suggested = query.suggestedEntities();
    EXPECT_THAT(idsOf(suggested), ElementsAre("jWave", "tokyoFM", "interFM"));
    EXPECT_EQ(suggested[2].title(), "interfm 89.7 FM");
    EXPECT_THAT(sink->messages(), ElementsAre("Picker station IDs: jWave,tokyoFM,interFM"));
}

TEST_F(WidgetStationQueryTest, DefaultIsJWaveWithoutALogLine)
{
    EXPECT_EQ(query.defaultResult(), WidgetStation(RadioStation::jWave));
    EXPECT_THAT(sink->lines(), IsEmpty());
}

TEST(RadioWidgetSettingsTest, ResolvesOnlyExactRawValuesAndFallsBackToJWave)
{
    const struct {
        const char* name;
        std::optional<std::string> id;
        RadioStation station;
    } rows[] = {
        {"unset", std::nullopt, RadioStation::jWave},
        {"jWave", "jWave", RadioStation::jWave},
        {"tokyoFM", "tokyoFM", RadioStation::tokyoFM},
        {"interFM", "interFM", RadioStation::interFM},
        {"wrong case", "TokyoFM", RadioStation::jWave},
        {"all capitals", "INTERFM", RadioStation::jWave},
        {"surrounding space", "tokyoFM ", RadioStation::jWave},
        {"empty", "", RadioStation::jWave},
        {"unknown", "bayFM", RadioStation::jWave},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // As the host hands it over: the id as it was stored.
        const RadioWidgetSettings settings = WidgetConfiguration{.entityId = row.id};
        // An unknown id is kept, not cleared: "bayFM" stays in selectedStation, and only
        // resolvedStation turns it into jWave.
        EXPECT_EQ(settings.selectedStation.has_value(), row.id.has_value());
        if (row.id) {
            EXPECT_EQ(settings.selectedStation->id, *row.id);
        }
        EXPECT_EQ(settings.resolvedStation(), row.station);
    }
}

} // namespace
