// SPDX-License-Identifier: MIT
#include "Cli.h"
#include "SongHistory.h"
#include "TemporaryDirectory.h"
#include "TestEnvironment.h"

#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

// Stores three plays directly through SongHistory, then runs the history command on them in the
// same process and checks what it prints. The store and the command find the same database because
// both derive its path from the fixture's variables. The plays are chosen to be awkward, with
// quotes, a comma, a line break and full-width letters, so filtering, JSON, CSV and the plain
// listing are all tried on the same data. The CSV is read back by a small parser here, which lets
// its fields be compared with the JSON ones.
struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// RFC 4180 records, read the way a spreadsheet reads them.
std::vector<std::vector<std::string>> csvRecords(const std::string& text)
{
    // Starts with one empty record so that back() is valid from the first field on. Each line
    // break adds another, so "a,b" and CRLF leave one record of two fields and an empty one.
    std::vector<std::vector<std::string>> records(1);
    std::string field;
    bool quoted = false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char character = text[index];
        // Inside quotes, commas and line breaks belong to the field, which keeps "Owls\nBand" in
        // one piece.
        if (quoted) {
            // A doubled quote stands for one quote and does not end the field. It must be tested
            // before the single quote, or the field would close halfway through the pair.
            if (character == '"' && index + 1 < text.size() && text[index + 1] == '"') {
                field += '"';
                ++index;
            } else if (character == '"') {
                quoted = false;
            } else {
                field += character;
            }
        } else if (character == '"') {
            quoted = true;
        } else if (character == ',') {
            records.back().push_back(std::exchange(field, {}));
        } else if (character == '\r' && index + 1 < text.size() && text[index + 1] == '\n') {
            records.back().push_back(std::exchange(field, {}));
            records.emplace_back();
            ++index;
        } else {
            field += character;
        }
    }
    records.pop_back(); // after the last line break
    return records;
}

class HistoryCommandTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Resolved from the same variables that run() passes on, so the command reads the database
        // filled here.
        auto history = SongHistory::open(SongHistory::defaultPath(environmentOf(variables)));
        ASSERT_TRUE(history);
        // Taken once, so the ages of the three plays are exact relative to each other.
        const RadioTime now = std::chrono::system_clock::now();
        const auto record = [&](RadioStation station, RadioTrack track, RadioTime seen) {
            (*history)->record(station,
                               {track, seen, RadioStatus::live, std::nullopt, std::nullopt});
        };
        // Needs every kind of CSV quoting: a comma and quotes in the title, a line break in the
        // artist. It is also the only play with a cover and, at 30 hours, the only one outside
        // "--since 3h".
        record(RadioStation::jWave,
               {"Night Flight, \"Live\"", "Owls\nBand", "01:10",
                "https://covers.test/image/" + std::string(40, 'a')},
               now - 30h);
        // Full-width capitals, so a search finds this title only if width and case are both
        // folded.
        record(RadioStation::tokyoFM, {"ＣＩＴＹ Light", "Harbors", "13:00", std::nullopt},
               now - 2h);
        // Has "city" in the artist and not the title, which shows that the search covers both.
        record(RadioStation::jWave, {"Morning", "city band", "14:38", std::nullopt}, now - 1h);
    }

    Outcome run(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "history");
        std::istringstream in;
        std::ostringstream out;
        std::ostringstream err;
        const int code = runCli(arguments, in, out, err, environmentOf(variables));
        return {code, out.str(), err.str()};
    }

    // Gives the titles in the order the command printed them, so comparing the list checks the
    // sorting as well as the filter.
    std::vector<std::string> jsonTitles(std::vector<std::string> arguments)
    {
        arguments.push_back("--json");
        const Outcome result = run(arguments);
        EXPECT_EQ(result.code, 0) << result.err;
        std::vector<std::string> titles;
        for (const nlohmann::json& play : nlohmann::json::parse(result.out)) {
            titles.push_back(play["title"]);
        }
        return titles;
    }

    // Declared before variables, whose initializer needs its path.
    TemporaryDirectory home;
    Variables variables{{"XDG_DATA_HOME", (home.path() / "data").string()}};
};

} // namespace

TEST_F(HistoryCommandTest, FiltersNewestFirst)
{
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> titles;
    };

    const Row rows[] = {
        {"all", {}, {"Morning", "ＣＩＴＹ Light", "Night Flight, \"Live\""}},
        {"station", {"jWave"}, {"Morning", "Night Flight, \"Live\""}},
        {"age", {"--since", "3h"}, {"Morning", "ＣＩＴＹ Light"}},
        {"folded search in title or artist",
         {"--search", "ｃｉｔｙ"},
         {"Morning", "ＣＩＴＹ Light"}},
        {"limit", {"--limit", "1"}, {"Morning"}},
        {"nothing found", {"interFM"}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(jsonTitles(row.arguments), row.titles);
    }
}

TEST_F(HistoryCommandTest, ExportsReadBackWhole)
{
    const Outcome json = run({"jWave", "--json", "--since", "2000-01-01"});
    ASSERT_EQ(json.code, 0) << json.err;
    // The newest play comes first, so back() is the one from 30 hours ago. The date given to
    // --since is early enough to keep it.
    const nlohmann::json oldest = nlohmann::json::parse(json.out).back();
    EXPECT_EQ(oldest["station"], "jWave");
    EXPECT_EQ(oldest["artist"], "Owls\nBand");
    EXPECT_EQ(oldest["airedAt"], "01:10");
    EXPECT_EQ(oldest["artworkURL"], "https://covers.test/image/" + std::string(40, 'a'));
    EXPECT_THAT(oldest["firstSeen"].get<std::string>(),
                testing::MatchesRegex("20[0-9-]{8}T[0-9:]{8}\\.[0-9]{3}Z"));

    const Outcome csv = run({"--csv"});
    ASSERT_EQ(csv.code, 0) << csv.err;
    const auto records = csvRecords(csv.out);
    // The header and three plays. A line break wrongly taken as the end of a record would raise
    // the count.
    ASSERT_EQ(records.size(), 4U);
    EXPECT_THAT(records[0], ElementsAre("station", "title", "artist", "airedAt", "artworkURL",
                                        "firstSeen", "lastSeen"));
    EXPECT_THAT(records[3],
                ElementsAre("jWave", "Night Flight, \"Live\"", "Owls\nBand", "01:10",
                            oldest["artworkURL"], oldest["firstSeen"], oldest["lastSeen"]));
    // The Tokyo FM play has no cover, and CSV shows that as an empty field.
    EXPECT_EQ(records[2][4], "");
}

TEST_F(HistoryCommandTest, PersonOutputIsOneSafeLineAPlay)
{
    const Outcome result = run({"tokyoFM"});
    EXPECT_EQ(result.code, 0);
    EXPECT_THAT(result.out, testing::MatchesRegex("20[0-9-]{8} [0-9:]{5}  TOKYO FM  13:00 放送  "
                                                  "ＣＩＴＹ Light / Harbors\n"));
    // A line break inside a field cannot split the play over two lines.
    EXPECT_THAT(run({"jWave"}).out, testing::HasSubstr("Owls\uFFFDBand\n"));
}

TEST_F(HistoryCommandTest, UsageErrors)
{
    // Two formats at once, a limit of zero or without a value, an age that is no date or duration,
    // a misspelled station, two stations and an unknown option.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--json", "--csv"},
                                                      {"--limit", "0"},
                                                      {"--limit"},
                                                      {"--since", "yesterday"},
                                                      {"JWAVE"},
                                                      {"jWave", "tokyoFM"},
                                                      {"--all"}}) {
        SCOPED_TRACE(arguments.front());
        const Outcome result = run(arguments);
        EXPECT_EQ(result.code, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_THAT(result.err, testing::StartsWith("pomi: "));
    }
}
