#include "Cli.h"

#include "Fixtures.h"
#include "TemporaryDirectory.h"
#include "TestEnvironment.h"

#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using testing::HasSubstr;
using testing::MatchesRegex;

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

class CliTest : public testing::Test {
protected:
    TemporaryDirectory home;
    Variables variables{{"XDG_CONFIG_HOME", (home.path() / "config").string()}};

    Outcome run(std::vector<std::string> arguments, const std::string& input = "")
    {
        std::istringstream in(input);
        std::ostringstream out;
        std::ostringstream err;
        const int code = runCli(arguments, in, out, err, environmentViewing(variables));
        return {code, out.str(), err.str()};
    }

    static std::string fixturePath(const std::string& name)
    {
        return std::string(POMI_FIXTURES_DIR) + "/" + name;
    }
};

TEST_F(CliTest, ParsePrintsTheTrackOfEachSamplePage)
{
    for (const char* station : {"jWave", "tokyoFM", "interFM"}) {
        SCOPED_TRACE(station);
        const Outcome result =
            run({"parse", station, fixturePath(std::string(station) + "-page.html")});
        EXPECT_EQ(result.code, 0) << result.err;
        const nlohmann::json line = nlohmann::json::parse(result.out);
        EXPECT_TRUE(line["title"].is_string());
        EXPECT_TRUE(line["artist"].is_string());
        EXPECT_THAT(line["airedAt"].get<std::string>(), MatchesRegex("[0-9]{1,2}:[0-9]{2}"));
        EXPECT_EQ(line.contains("artworkURL"), std::string(station) == "jWave");
        EXPECT_EQ(result.out.back(), '\n');
        EXPECT_EQ(result.out.find('\n'), result.out.size() - 1);
    }
}

TEST_F(CliTest, ParseReadsStandardInputAndReportsFailuresAsJson)
{
    const std::string tokyoPage = "<p class='nowplaying_txt'><span class='nowplaying_time'>9:05"
                                  "</span><a class='nowplaying_song'>Title／Artist</a></p>";
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"parse", "tokyoFM"}, {"parse", "tokyoFM", "-"}}) {
        const Outcome result = run(arguments, tokyoPage);
        EXPECT_EQ(result.code, 0);
        EXPECT_EQ(result.out, "{\"title\":\"Title\",\"artist\":\"Artist\",\"airedAt\":\"9:05\"}\n");
    }

    const struct {
        const char* name;
        std::string station;
        std::string input;
        std::string out;
    } failures[] = {
        {"no song", "tokyoFM", "<html></html>",
         "{\"failure\":\"format\",\"message\":\"公式サイトの曲情報を読み取れませんでした\"}\n"},
        {"invalid UTF-8", "tokyoFM", tokyoPage + "\xff\xfe",
         "{\"failure\":\"format\",\"message\":\"公式サイトの曲情報を読み取れませんでした\"}\n"},
        {"empty list", "interFM", readFixture("interFM-empty.html"),
         "{\"failure\":\"noRecentTracks\",\"message\":\"直近の掲載曲はありません\"}\n"},
        {"another station's page", "jWave", readFixture("interFM-empty.html"),
         "{\"failure\":\"format\",\"message\":\"公式サイトの曲情報を読み取れませんでした\"}\n"},
    };

    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.name);
        const Outcome result = run({"parse", failure.station}, failure.input);
        EXPECT_EQ(result.code, 1);
        EXPECT_EQ(result.out, failure.out);
    }
}

TEST_F(CliTest, RepeatParsesAndReportsTheMedian)
{
    const Outcome result = run({"parse", "jWave", fixturePath("jWave-page.html"), "--repeat", "3"});
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1);
    EXPECT_THAT(result.err, MatchesRegex("parsed 3 times: median [0-9]+\\.[0-9] us per parse\n"));
}

TEST_F(CliTest, UsageErrors)
{
    const std::vector<std::vector<std::string>> rows = {
        {},
        {"play"},
        {"parse"},
        {"parse", "jwave"},
        {"parse", "JWAVE", "-"},
        {"parse", "jWave", "a", "b"},
        {"parse", "jWave", "--repeat"},
        {"parse", "jWave", "--repeat", "0"},
        {"parse", "jWave", "--repeat", "2x"},
        {"parse", "jWave", "--fast"},
        {"now", "interfm"},
        {"now", "jWave", "tokyoFM"},
        {"now", "--artwork-out"},
        {"now", "--verbose"},
    };
    for (const auto& arguments : rows) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const Outcome result = run(arguments);
        EXPECT_EQ(result.code, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_THAT(result.err, HasSubstr("usage: pomi"));
    }
}

TEST_F(CliTest, UnreadableFileAndBadHostSettingStopWithAMessage)
{
    Outcome result = run({"parse", "jWave", (home.path() / "missing.html").string()});
    EXPECT_EQ(result.code, 2);
    EXPECT_THAT(result.err, HasSubstr("missing.html"));

    variables["POMIRADIO_COVER_HOST"] = "covers.test:444";
    for (const char* command : {"parse", "now"}) {
        result = run({command, "jWave"}, "");
        EXPECT_EQ(result.code, 2);
        EXPECT_THAT(result.err, HasSubstr("POMIRADIO_COVER_HOST"));
    }
}

TEST_F(CliTest, NowInDemoModeNeedsNoNetwork)
{
    variables["POMIRADIO_DEMO"] = "1";
    // Nothing may be fetched: every host would lead nowhere.
    variables["POMIRADIO_CONNECT_TO"] = "::127.0.0.1:9";

    Outcome result = run({"now", "tokyoFM", "--json"});
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out,
              "{\"station\":\"tokyoFM\",\"status\":\"demo\",\"track\":{\"title\":\"シティライト\","
              "\"artist\":\"サンプルアーティスト\",\"airedAt\":\"14:38\"},\"checkedAt\":null,"
              "\"detail\":\"表示サンプル • 実際の放送ではありません\",\"artworkBytes\":null}\n");

    result = run({"now"});
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out, "J-WAVE  81.3 FM  [DEMO]\nシティライト\nサンプルアーティスト\n"
                          "14:38 放送 (JST)\n表示サンプル • 実際の放送ではありません\n");
}

} // namespace
