// SPDX-License-Identifier: MIT
#include "WidgetCli.h"

#include "BundleInfo.h"
#include "Cli.h"
#include "HttpsTestServer.h"
#include "MemoryLogSink.h"
#include "RadioClient.h"
#include "RadioClientCache.h"
#include "SqliteDefaultsStore.h"
#include "SqliteWidgetStore.h"
#include "TemporaryDirectory.h"
#include "TestEnvironment.h"
#include "WidgetHostServer.h"

#include <ctime>
#include <iomanip>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QImage>
#include <QSignalSpy>

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::MatchesRegex;

using Json = nlohmann::ordered_json;

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// MatchesRegex has to match the whole text, so nothing may follow the Z, and the milliseconds are
// exactly three digits, which parseUtc relies on.
const char* const utcPattern =
    "20[0-9][0-9]-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-6][0-9]\\.[0-9][0-9][0-9]Z";

// "2026-12-22T09:38:00.123Z" back into a time.
RadioTime parseUtc(const std::string& text)
{
    // Zeroed because get_time fills in only the fields its format names.
    std::tm utc{};
    std::istringstream in(text);
    in >> std::get_time(&utc, "%Y-%m-%dT%H:%M:%S");
    int milliseconds = 0;
    // ignore(1) steps over the dot and the number ends at the Z, so ".123Z" gives 123 and ".007Z"
    // gives 7. This holds only for three digits; ".5" would be read as 5 milliseconds.
    in.ignore(1) >> milliseconds;
    // timegm takes the fields as UTC; mktime would shift them by the local time zone.
    return std::chrono::system_clock::from_time_t(timegm(&utc)) +
           std::chrono::milliseconds(milliseconds);
}

std::vector<std::string> keysOf(const Json& object)
{
    // ordered_json keeps the order of the text, so the tests can check the order of the fields
    // too.
    std::vector<std::string> keys;
    for (const auto& item : object.items()) {
        keys.push_back(item.key());
    }
    return keys;
}

class WidgetCliTest : public testing::Test {
protected:
    // Declared before variables, whose paths are built from it. The config and data directories
    // inside it keep the commands away from the user's own.
    TemporaryDirectory home;
    // Nothing is fetched unless a test says otherwise: every host leads nowhere.
    Variables variables{{"XDG_CONFIG_HOME", (home.path() / "config").string()},
                        {"XDG_DATA_HOME", (home.path() / "data").string()},
                        {"POMIRADIO_CONNECT_TO", "::127.0.0.1:9"}};
    // Shared by every run in a test, so lines pile up. Tests that run several commands count back
    // from the end or compare with the size before.
    std::shared_ptr<MemoryLogSink> sink = std::make_shared<MemoryLogSink>();

    // The environment is viewed afresh on each call, so a variable changed between two runs
    // reaches the second.
    Outcome run(std::vector<std::string> arguments)
    {
        std::ostringstream out;
        std::ostringstream err;
        const Logger log(std::string(widgetIdentifier), "RadioTimeline", sink);
        const int code = runWidgetCli(arguments, out, err, environmentViewing(variables), log);
        return {code, out.str(), err.str()};
    }

    // The single line of JSON the command printed.
    static Json line(const Outcome& outcome)
    {
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used
        // here.
        EXPECT_EQ(outcome.code, 0) << outcome.err;
        // The first line break has to be the last character. Empty output passes, since both sides
        // are then npos, and is caught by the parse, which throws.
        EXPECT_EQ(outcome.out.find('\n'), outcome.out.size() - 1) << outcome.out;
        return Json::parse(outcome.out);
    }

    // What pomi now --json prints for the station in this environment, without the station.
    Json pomiReading(const std::string& station)
    {
        std::istringstream in;
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(runCli({"now", station, "--json"}, in, out, err, environmentViewing(variables)),
                  0);
        Json reading = Json::parse(out.str());
        // The widget prints the station beside the reading and not inside it, so it is taken out
        // before the two are compared.
        reading.erase("station");
        return reading;
    }
};

TEST_F(WidgetCliTest, EntriesAndTimelinesAreOneLineOfJson)
{
    // The demo makes the widget and the pomi command give the same reading; otherwise each would
    // go by its own cache and fetch.
    variables["POMIRADIO_DEMO"] = "1";

    const Json placeholder = line(run({"placeholder"}));
    EXPECT_THAT(keysOf(placeholder), ElementsAre("date", "station", "url", "reading"));
    EXPECT_THAT(placeholder["date"].get<std::string>(), MatchesRegex(utcPattern));
    EXPECT_EQ(placeholder["station"], "jWave");
    EXPECT_EQ(placeholder["url"], "pomionair://station/jWave");
    EXPECT_EQ(placeholder["reading"], pomiReading("jWave"));

    const Json timeline = line(run({"timeline", "--station", "interFM"}));
    EXPECT_THAT(keysOf(timeline), ElementsAre("entries", "reloadAt"));
    ASSERT_EQ(timeline["entries"].size(), 1u);
    const Json& entry = timeline["entries"][0];
    EXPECT_EQ(entry["station"], "interFM");
    EXPECT_EQ(entry["url"], "pomionair://station/interFM");
    EXPECT_EQ(entry["reading"], pomiReading("interFM"));
    EXPECT_THAT(timeline["reloadAt"].get<std::string>(), MatchesRegex(utcPattern));
    EXPECT_EQ(parseUtc(timeline["reloadAt"]) - parseUtc(entry["date"]), 120s);
    // These are the timeline's lines alone, so the placeholder run before it logged nothing.
    EXPECT_THAT(sink->messages(),
                ElementsAre("Configured station ID: interFM", "Timeline requested: interFM",
                            "Timeline returned: interFM, status=DEMO",
                            "Requested next refresh in 120s: interFM"));
}

TEST_F(WidgetCliTest, StationIdIsTakenAsWritten)
{
    variables["POMIRADIO_DEMO"] = "1";
    // None of these is a station id. "--preview" shows that whatever follows --station is taken as
    // its value, even if it looks like an option.
    for (const char* id : {"tokyofm", "", "--preview", "jWave tokyoFM"}) {
        SCOPED_TRACE(id);
        const Json timeline = line(run({"timeline", "--station", id}));
        EXPECT_EQ(timeline["entries"][0]["station"], "jWave");
        // Each timeline adds four lines, so the configured id of the latest run is fourth from the
        // end: after the second run that is index 4 of 8.
        EXPECT_EQ(sink->messages().at(sink->messages().size() - 4),
                  "Configured station ID: " + std::string(id));
    }
    EXPECT_EQ(line(run({"snapshot", "--station", "tokyoFM"}))["station"], "tokyoFM");
    EXPECT_EQ(line(run({"snapshot", "--station", "Tokyofm"}))["station"], "jWave");
}

TEST_F(WidgetCliTest, SnapshotsReadOnlyTheWidgetsOwnCache)
{
    // The application's and the pomi command's caches hold a J-WAVE song.
    const RadioClient::Cache entry{.track = {.title = "アプリの曲",
                                             .artist = "誰か",
                                             .airedAt = "08:00",
                                             .artworkURL = std::nullopt},
                                   .timestamp = std::chrono::system_clock::now(),
                                   .artwork = std::nullopt};
    // Both stores lie under the same config directory as the widget's, so only the program's
    // directory name keeps them apart.
    for (const char* program : {"pomiOnAir", "pomi"}) {
        auto store =
            SqliteDefaultsStore::open(home.path() / "config" / program / "defaults.sqlite3");
        ASSERT_TRUE(store) << store.error();
        // Encoded as a real entry under J-WAVE's key, so it would be shown if the widget looked in
        // these stores.
        const std::string json = entry.encode().value();
        ASSERT_TRUE((*store)->setData(RadioClient::cacheKey(RadioStation::jWave),
                                      Bytes(json.begin(), json.end())));
    }
    EXPECT_EQ(line(run({"snapshot"}))["reading"],
              Json::parse("{\"status\":\"loading\",\"track\":null,\"checkedAt\":null,"
                          "\"detail\":null,\"artworkBytes\":null}"));
    EXPECT_EQ(line(run({"snapshot", "--preview"}))["reading"]["status"], "demo");

    // A timeline against a server fills the widget's cache, which the next snapshot shows.
    HttpsTestServer server({"radio.test"});
    server.https().Get("/songlist/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            "<div id='block_nowplaying'><div class='song_info'><h4>Widget Song</h4>"
            "<p class='txt_artist'>Widget Artist</p><p class='time'>10:10</p>"
            "</div></div>",
            "text/html");
    });
    // One variable carries the whole list, separated by commas; the first item gets none in front,
    // so "a" and "b" become "a,b".
    std::string connectTo;
    for (const std::string& item : server.transportOptions().connectTo) {
        connectTo += (connectTo.empty() ? "" : ",") + item;
    }
    // The three belong together: the host the client asks for, the certificate authority it
    // accepts, and the redirection to the local server, which replaces the fixture's dead end.
    variables["POMIRADIO_JWAVE_HOST"] = "radio.test";
    variables["POMIRADIO_CA_FILE"] = server.caFile().string();
    variables["POMIRADIO_CONNECT_TO"] = connectTo;
    const Json timeline = line(run({"timeline"}));
    EXPECT_EQ(timeline["entries"][0]["reading"]["status"], "live");

    const Json snapshot = line(run({"snapshot"}));
    // The snapshot turns live into last known but keeps the time of the fetch, which shows that it
    // came from the entry the timeline wrote.
    EXPECT_EQ(snapshot["reading"]["status"], "lastKnown");
    EXPECT_EQ(snapshot["reading"]["track"]["title"], "Widget Song");
    EXPECT_EQ(snapshot["reading"]["checkedAt"], timeline["entries"][0]["reading"]["checkedAt"]);
    EXPECT_TRUE(
        std::filesystem::exists(home.path() / "config" / "pomiRadioWidget" / "defaults.sqlite3"));
}

TEST_F(WidgetCliTest, StationsListsSuggestionsOrTheEntitiesForIds)
{
    EXPECT_EQ(line(run({"stations"})),
              Json::parse("[{\"id\":\"jWave\",\"title\":\"J-WAVE 81.3 FM\"},"
                          "{\"id\":\"tokyoFM\",\"title\":\"TOKYO FM 80.0 FM\"},"
                          "{\"id\":\"interFM\",\"title\":\"interfm 89.7 FM\"}]"));
    // The answer follows the order of the ids asked for, not the order of the stations, and leaves
    // out the unknown one.
    EXPECT_EQ(line(run({"stations", "interFM", "nope", "jWave"})),
              Json::parse("[{\"id\":\"interFM\",\"title\":\"interfm 89.7 FM\"},"
                          "{\"id\":\"jWave\",\"title\":\"J-WAVE 81.3 FM\"}]"));
    // No match is an empty array with exit code 0, not an error.
    EXPECT_EQ(line(run({"stations", "JWAVE"})), Json::array());
    EXPECT_THAT(sink->messages(), ElementsAre("Picker station IDs: jWave,tokyoFM,interFM",
                                              "Station IDs requested: interFM,nope,jWave",
                                              "Station IDs requested: JWAVE"));
}

TEST_F(WidgetCliTest, UsageAndSettingErrorsExitTwoWithAMessage)
{
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } rows[] = {
        {{"frobnicate"}, "unknown command \"frobnicate\""},
        {{"snapshot", "--station"}, "--station needs a value"},
        {{"timeline", "--preview"}, "unexpected argument \"--preview\""},
        {{"snapshot", "jWave"}, "unexpected argument \"jWave\""},
        {{"placeholder", "--station", "jWave"}, "placeholder takes no arguments"},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        const Outcome result = run(row.arguments);
        EXPECT_EQ(result.code, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_THAT(result.err, HasSubstr(row.message));
        EXPECT_THAT(result.err, HasSubstr("usage: pomiRadioWidget"));
    }

    variables["POMIRADIO_JWAVE_HOST"] = "bad host";
    const Outcome result = run({"timeline"});
    EXPECT_EQ(result.code, 2);
    EXPECT_THAT(result.err, HasSubstr("POMIRADIO_JWAVE_HOST"));
    // The sink is shared with the rows above, so this also covers them: neither a usage error nor
    // a bad setting gets as far as asking for a timeline.
    EXPECT_EQ(sink->lines().size(), 0u);
}

TEST_F(WidgetCliTest, HelpAndVersionAnswerOnStandardOutput)
{
    Outcome result = run({"--help"});
    EXPECT_EQ(result.code, 0);
    EXPECT_THAT(result.out, testing::StartsWith("Usage: pomiRadioWidget"));
    EXPECT_EQ(result.err, "");

    result = run({"--version"});
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out, "pomiRadioWidget " + appVersionText() + "\n");
    EXPECT_EQ(result.err, "");

    // After a command, its own help; before one, the program's takes nothing more.
    result = run({"list", "--help"});
    EXPECT_EQ(result.code, 0);
    EXPECT_THAT(result.out, testing::StartsWith("Usage: pomiRadioWidget list\n"));
    EXPECT_EQ(run({"--help", "list"}).code, 2);
}

TEST_F(WidgetCliTest, RenderDrawsTheTimelinePreviewOrPlaceholderAtTheScale)
{
    variables["POMIRADIO_DEMO"] = "1";
    const std::string png = (home.path() / "widget.png").string();

    const struct {
        std::vector<std::string> arguments;
        // Points times scale: a small widget of 170 by 170 gives 340 at the default scale of 2 and
        // 255 at 1.5; a medium one of 364 by 170 gives 728 by 340.
        QSize size;
        // A timeline logs four lines; a preview and a placeholder log none, which shows the path
        // each row took.
        std::size_t logLines;
    } rows[] = {
        {{"render", "--png", png}, {340, 340}, 4},
        {{"render", "--family", "medium", "--station", "tokyoFM", "--png", png}, {728, 340}, 4},
        {{"render", "--preview", "--family", "medium", "--png", png, "--scale", "1"},
         {364, 170},
         0},
        {{"render", "--placeholder", "--png", png, "--scale", "1.5"}, {255, 255}, 0},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.arguments[1]);
        // Every row writes the same path, so an image left by the row before must not pass for
        // this one's.
        std::filesystem::remove(png);
        const std::size_t linesBefore = sink->lines().size();
        const Outcome result = run(row.arguments);
        EXPECT_EQ(result.code, 0) << result.err;
        EXPECT_EQ(result.out, "");
        const QImage image(QString::fromStdString(png), "PNG");
        EXPECT_EQ(image.size(), row.size);
        EXPECT_EQ(sink->lines().size() - linesBefore, row.logLines);
    }

    // The directory "no" does not exist. A failed write exits with 1, while bad arguments exit
    // with 2.
    const Outcome unwritable = run({"render", "--png", (home.path() / "no" / "x.png").string()});
    EXPECT_EQ(unwritable.code, 1);
    EXPECT_THAT(unwritable.err, HasSubstr("cannot write"));
}

TEST_F(WidgetCliTest, RenderRefusesBadOptions)
{
    const std::string png = (home.path() / "widget.png").string();

    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } rows[] = {
        {{"render"}, "render needs --png FILE"},
        {{"render", "--png"}, "--png needs a value"},
        {{"render", "--family", "large", "--png", png}, "--family is small or medium"},
        {{"render", "--preview", "--placeholder", "--png", png}, "exclude each other"},
        {{"render", "--scale", "0", "--png", png}, "--scale needs a number"},
        {{"render", "--scale", "2x", "--png", png}, "--scale needs a number"},
        {{"render", "--scale", "nan", "--png", png}, "--scale needs a number"},
        {{"render", "--scale", "100", "--png", png}, "--scale needs a number"},
        // Read as pomi card reads it: a plain decimal, no space and no hexadecimal.
        {{"render", "--scale", " 2", "--png", png}, "--scale needs a number"},
        {{"render", "--scale", "0x1p1", "--png", png}, "--scale needs a number"},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        const Outcome result = run(row.arguments);
        EXPECT_EQ(result.code, 2);
        EXPECT_THAT(result.err, HasSubstr(row.message));
    }
    // Checked once at the end: nothing removes the file in between, so a row that had written it
    // would show here.
    EXPECT_FALSE(std::filesystem::exists(png));
}

TEST_F(WidgetCliTest, ReloadReachesARunningHostAndIsQuietWithoutOne)
{
    // The command finds the host through this directory, the one the server's channel is opened in
    // below.
    variables["XDG_RUNTIME_DIR"] = home.path().string();
    Outcome result = run({"reload"});
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out + result.err, "");

    auto server =
        WidgetHostServer::open(SessionChannel{home.path(), "pomi-widget-host"},
                               Logger("test", "WidgetHost", std::make_shared<MemoryLogSink>()));
    ASSERT_TRUE(server) << server.error().message;
    QSignalSpy requests(server->get(), &WidgetHostServer::reloadRequested);
    result = run({"reload"});
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out + result.err, "");
    // wait() runs the event loop for up to five seconds and succeeds only if the signal comes
    // while it waits. The command has returned by then, so it does not wait for the host to act.
    ASSERT_TRUE(requests.wait(5000));
    EXPECT_EQ(requests.at(0).at(0).toString(), "pomiRadio.NowPlaying");
}

TEST_F(WidgetCliTest, ListPrintsEachPlacedWidget)
{
    // Looking at a host that never ran creates nothing.
    Outcome result = run({"list"});
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out, "");
    const std::filesystem::path path =
        home.path() / "config" / "pomiRadioWidget" / "widgets.sqlite3";
    EXPECT_FALSE(std::filesystem::exists(path));

    {
        auto store = SqliteWidgetStore::open(
            path, Logger(std::string(widgetIdentifier), "WidgetHost", sink));
        ASSERT_TRUE(store) << store.error();
        ASSERT_TRUE((*store)->save({.id = "w1",
                                    .kind = "pomiRadio.NowPlaying",
                                    .family = WidgetFamily::systemSmall,
                                    .position = {40, 60},
                                    .configuration = {}}));
        // A negative position and an id in the wrong case are both kept: list prints "Tokyofm" as
        // it was saved, not the station it resolves to.
        ASSERT_TRUE((*store)->save({.id = "w2",
                                    .kind = "pomiRadio.NowPlaying",
                                    .family = WidgetFamily::systemMedium,
                                    .position = {-10, 300},
                                    .configuration = {.entityId = "Tokyofm"}}));
    }
    result = run({"list"});
    EXPECT_EQ(result.code, 0) << result.err;
    // One object per line and no array, so line() cannot read it. An absent id prints as null.
    EXPECT_EQ(result.out,
              "{\"id\":\"w1\",\"family\":\"small\",\"station\":null,\"x\":40,\"y\":60}\n"
              "{\"id\":\"w2\",\"family\":\"medium\",\"station\":\"Tokyofm\",\"x\":-10,"
              "\"y\":300}\n");
}

} // namespace
