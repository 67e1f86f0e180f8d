// SPDX-License-Identifier: MIT
#include "Cli.h"

#include "BundleInfo.h"
#include "FileDescriptorInput.h"
#include "Fixtures.h"
#include "HttpsTestServer.h"
#include "SongHistory.h"
#include "TemporaryDirectory.h"
#include "TestEnvironment.h"
#include "TestImages.h"

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

namespace {

using testing::HasSubstr;
using testing::MatchesRegex;

// Takes nothing: what a full disk or a closed pipe does to standard output.
class RefusingOutput : public std::streambuf {
protected:
    // With no put area set, a character written on its own arrives here, and the end-of-file value
    // makes the ostream set its error state.
    int_type overflow(int_type) override { return traits_type::eof(); }

    // A count short of the one asked for is how a stream buffer reports a failed block write, so
    // the ostream's state goes bad without an exception.
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// Fails every read, as standard input does when it is closed or a folder.
class FailingInput : public std::streambuf {
protected:
    // There is no get area, so the first read already lands here. An istream operation catches the
    // exception and sets badbit, while code that reads the buffer directly gets the exception
    // itself. Returning end of file instead would look like an empty page.
    int_type underflow() override { throw std::ios_base::failure("read error"); }
};

// Reads the bytes unchanged. A file that cannot be opened gives an empty string rather than an
// error, so callers compare with content they know is not empty.
std::string contentsOf(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// The smallest Tokyo FM page these tests count as valid. The full-width slash separates title from
// artist, so parsing gives "Title", "Artist" and "9:05".
const std::string tokyoPage = "<p class='nowplaying_txt'><span class='nowplaying_time'>9:05"
                              "</span><a class='nowplaying_song'>Title／Artist</a></p>";

// What one command left behind. The helpers fill it by position, so the order of the fields
// matters.
struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// Runs commands inside the test process through runCli, with string streams for the standard ones
// and a map in place of the real environment. A test redirects hosts, folders and demo mode by
// changing the map between runs. GoogleTest builds a new fixture for each test, so saved state
// carries over between the runs of one test but not between tests.
class CliTest : public testing::Test {
protected:
    // Must stay declared before variables, whose initializer calls home.path(); members are
    // initialized in the order of their declaration.
    TemporaryDirectory home;
    Variables variables{{"XDG_CONFIG_HOME", (home.path() / "config").string()},
                        {"XDG_DATA_HOME", (home.path() / "data").string()}};

    // For commands whose input is plain text or not used. Tests that need a broken or
    // descriptor-backed input call runWith instead.
    Outcome run(std::vector<std::string> arguments, const std::string& input = "")
    {
        std::istringstream in(input);
        return runWith(arguments, in);
    }

    Outcome runWith(std::vector<std::string> arguments, std::istream& in)
    {
        std::ostringstream out;
        std::ostringstream err;
        // The map is handed over anew at each call, so an entry changed after one run takes effect
        // in the next.
        const int code = runCli(arguments, in, out, err, environmentViewing(variables));
        return {code, out.str(), err.str()};
    }

    // A J-WAVE page with a cover, and the cover, served under radio.test and covers.test.
    std::unique_ptr<HttpsTestServer> serveJWaveWithCover(const std::string& cover)
    {
        auto server = std::make_unique<HttpsTestServer>(
            std::vector<std::string>{"radio.test", "covers.test"});
        // The handler outlives this function's arguments, so it holds its own copy of the cover
        // address.
        server->https().Get(
            "/songlist/", [cover](const httplib::Request&, httplib::Response& response) {
                // The values need work before they match what the tests expect: the entity becomes
                // "Song & Title", the two spaces in the artist become one, and the hour past
                // midnight stays "25:10".
                response.set_content(
                    "<div id='block_nowplaying'><figure style='background-image: url(" + cover +
                        ")'></figure><div class='song_info'><h4>Song &amp; Title</h4>"
                        "<p class='txt_artist'>An  Artist</p><p class='time'>25:10</p></div></div>",
                    "text/html");
            });
        // The picture is made once and kept in the handler. Whatever follows /image/ gets the same
        // JPEG, so tests may choose the name freely.
        server->https().Get("/image/.*", [jpeg = makeTestJpeg(400, 300)](
                                             const httplib::Request&, httplib::Response& response) {
            // The length is given because JPEG data holds zero bytes, which would cut short a text
            // read up to its terminator.
            response.set_content(reinterpret_cast<const char*>(jpeg.data()), jpeg.size(),
                                 "image/jpeg");
        });
        reachThrough(*server);
        variables["POMIRADIO_JWAVE_HOST"] = "radio.test";
        variables["POMIRADIO_COVER_HOST"] = "covers.test";
        // The caller owns the server and must keep it for as long as its commands should be
        // answered.
        return server;
    }

    // Every host the command asks for is answered by the server.
    void reachThrough(const HttpsTestServer& server)
    {
        std::string connectTo;
        for (const std::string& entry : server.transportOptions().connectTo) {
            // Joins with commas and none at the start: entries x and y become "x,y", and a single
            // entry stays as it is.
            connectTo += (connectTo.empty() ? "" : ",") + entry;
        }
        variables["POMIRADIO_CA_FILE"] = server.caFile().string();
        variables["POMIRADIO_CONNECT_TO"] = connectTo;
    }

    // The std::string comes first because the directory macro is a literal, and two literals
    // cannot be joined with +.
    static std::string fixturePath(const std::string& name)
    {
        return std::string(POMI_FIXTURES_DIR) + "/" + name;
    }
};

TEST_F(CliTest, ParsePrintsTheTrackOfEachSamplePage)
{
    // The station's name also picks its page, so "jWave" reads jWave-page.html. A further station
    // needs a fixture named the same way.
    for (const char* station : {"jWave", "tokyoFM", "interFM"}) {
        SCOPED_TRACE(station);
        const Outcome result =
            run({"parse", station, fixturePath(std::string(station) + "-page.html")});
        EXPECT_EQ(result.code, 0) << result.err;
        const nlohmann::json line = nlohmann::json::parse(result.out);
        EXPECT_TRUE(line["title"].is_string());
        EXPECT_TRUE(line["artist"].is_string());
        // Only the shape is checked, not the range, since hours of 24 and above such as "25:10"
        // are valid here.
        EXPECT_THAT(line["airedAt"].get<std::string>(), MatchesRegex("[0-9]{1,2}:[0-9]{2}"));
        // Only the J-WAVE page yields a cover. For the other two the key must be absent, not null.
        EXPECT_EQ(line.contains("artworkURL"), std::string(station) == "jWave");
        // The back() call needs output that is not empty. That holds because json::parse above
        // throws on an empty string.
        EXPECT_EQ(result.out.back(), '\n');
        // If the first line break is also the last character, the output is exactly one line.
        EXPECT_EQ(result.out.find('\n'), result.out.size() - 1);
    }
}

TEST_F(CliTest, ParseReadsStandardInputAndReportsFailuresAsJson)
{
    // Leaving out the file and naming it "-" both mean standard input.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"parse", "tokyoFM"}, {"parse", "tokyoFM", "-"}}) {
        const Outcome result = run(arguments, tokyoPage);
        EXPECT_EQ(result.code, 0);
        // Compared as text, so the order of the keys and the missing artworkURL are part of the
        // expected format.
        EXPECT_EQ(result.out, "{\"title\":\"Title\",\"artist\":\"Artist\",\"airedAt\":\"9:05\"}\n");
    }

    // The out field is the whole of standard output, line break included. The invalid UTF-8 row
    // adds two bad bytes to the page that parses above, so those bytes alone cause its failure.
    // The same empty interFM page gives noRecentTracks for its own station but format for jWave.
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
        // A page that was read but gave no song exits with 1 and still prints JSON. Code 2 is for
        // wrong usage and for input that cannot be read.
        EXPECT_EQ(result.code, 1);
        EXPECT_EQ(result.out, failure.out);
    }
}

TEST_F(CliTest, RepeatParsesAndReportsTheMedian)
{
    const Outcome result = run({"parse", "jWave", fixturePath("jWave-page.html"), "--repeat", "3"});
    EXPECT_EQ(result.code, 0);
    // Three parses still print the track once, so output piped to another program does not change
    // with --repeat.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1);
    // MatchesRegex must match the whole string, so nothing else may appear on standard error. The
    // median has one decimal, as in "12.3 us".
    EXPECT_THAT(result.err, MatchesRegex("parsed 3 times: median [0-9]+\\.[0-9] us per parse\n"));
}

TEST_F(CliTest, HelpAndVersionGoToStandardOutput)
{
    Outcome result = run({"--help"});
    EXPECT_EQ(result.code, 0);
    EXPECT_THAT(result.out, testing::StartsWith("Usage: pomi parse"));
    EXPECT_THAT(result.out, HasSubstr("pomi card [OPTION]... [STATION]"));
    EXPECT_EQ(result.err, "");

    result = run({"--version"});
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out, "pomi " + appVersionText() + "\n");
    // The build in parentheses is either digits or a question mark, so "pomi 1.2.3 (45)" and "pomi
    // 1.2.3 (?)" both pass.
    EXPECT_THAT(result.out, MatchesRegex("pomi [0-9]+\\.[0-9]+\\.[0-9]+ \\(([0-9]+|\\?)\\)\n"));

    // Only as the whole command line.
    EXPECT_EQ(run({"--version", "now"}).code, 2);
}

TEST_F(CliTest, UsageErrors)
{
    // The rows cover a missing or unknown command, a missing or surplus station or file, an option
    // without its value, a bad repeat count and unknown options. Station names are case-sensitive,
    // so "jwave", "JWAVE" and "interfm" are refused. "2x" shows that a number followed by other
    // text is not read as 2.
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
        // Nothing may reach standard output, where a script reading the JSON would take it for a
        // result.
        EXPECT_EQ(result.out, "");
        EXPECT_THAT(result.err, HasSubstr("usage: pomi"));
    }
}

TEST_F(CliTest, UnreadableFileAndBadHostSettingStopWithAMessage)
{
    Outcome result = run({"parse", "jWave", (home.path() / "missing.html").string()});
    EXPECT_EQ(result.code, 2);
    EXPECT_THAT(result.err, HasSubstr("missing.html"));
    // A folder exists, unlike the file above, but has no content to read. It must end as an error
    // and not as an empty page.
    result = run({"parse", "jWave", home.path().string()});
    EXPECT_EQ(result.code, 2);
    EXPECT_THAT(result.err, HasSubstr("cannot read"));

    // The setting takes a host alone, so the added port makes it invalid.
    variables["POMIRADIO_COVER_HOST"] = "covers.test:444";
    // Even parse, which here reads only standard input, stops on the bad setting, and the message
    // names the variable to correct.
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
    // A demo reading has no time of checking and no cover, and both appear as null rather than
    // being left out.
    EXPECT_EQ(result.out,
              "{\"station\":\"tokyoFM\",\"status\":\"demo\",\"track\":{\"title\":\"シティライト\","
              "\"artist\":\"サンプルアーティスト\",\"airedAt\":\"14:38\"},\"checkedAt\":null,"
              "\"detail\":\"表示サンプル • 実際の放送ではありません\",\"artworkBytes\":null}\n");

    // No station is named and the config folder is fresh, so this also fixes J-WAVE as the station
    // shown by default.
    result = run({"now"});
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out, "J-WAVE  81.3 FM  [DEMO]\nシティライト\nサンプルアーティスト\n"
                          "14:38 放送 (JST)\n表示サンプル • 実際の放送ではありません\n");

    // A store that cannot be opened costs the cache, not the reading.
    const std::filesystem::path notAFolder = home.path() / "file";
    // The unnamed stream closes at the end of this statement, so the file is on disk before the
    // next run uses it as a config folder.
    std::ofstream(notAFolder) << "x";
    variables["XDG_CONFIG_HOME"] = notAFolder.string();
    result = run({"now", "--json"});
    EXPECT_EQ(result.code, 0);
    EXPECT_THAT(result.out, HasSubstr("\"status\":\"demo\""));
    EXPECT_THAT(result.err, HasSubstr("running without its saved state"));
}

TEST_F(CliTest, NowReadsTheStationOverHttpsAndFallsBackWhenItCannot)
{
    const std::string cover = "https://covers.test/image/" + std::string(40, 'a');
    const auto server = serveJWaveWithCover(cover);
    const std::string artworkFile = (home.path() / "cover.jpg").string();

    Outcome result = run({"now", "--json", "--artwork-out", artworkFile});
    EXPECT_EQ(result.code, 0) << result.err;
    nlohmann::json reading = nlohmann::json::parse(result.out);
    EXPECT_EQ(reading["station"], "jWave");
    EXPECT_EQ(reading["status"], "live");
    // Both sides are parsed JSON, so the order of the keys does not matter here.
    EXPECT_EQ(reading["track"],
              nlohmann::json::parse("{\"title\":\"Song & Title\",\"artist\":\"An Artist\","
                                    "\"airedAt\":\"25:10\",\"artworkURL\":\"" +
                                    cover + "\"}"));
    // The time is UTC with three decimals. The seconds pattern allows a leading 6, which admits a
    // leap second.
    EXPECT_THAT(reading["checkedAt"].get<std::string>(),
                MatchesRegex("20[0-9][0-9]-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-6][0-9]"
                             "\\.[0-9][0-9][0-9]Z"));
    EXPECT_EQ(reading["detail"], nullptr);
    std::ifstream written(artworkFile, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(written), {}};
    // The reported count must equal the size of the file this same run wrote.
    EXPECT_EQ(reading["artworkBytes"], bytes.size());
    // FF D8 are the bytes that open a JPEG file.
    EXPECT_TRUE(bytes.starts_with("\xff\xd8"));

    // The same station once the server is gone: the song fetched before, with the reason.
    variables["POMIRADIO_CONNECT_TO"] = "::127.0.0.1:9";
    // Relies on the first run having saved its song under the same home, so the two runs cannot
    // change places.
    result = run({"now", "jWave"});
    EXPECT_EQ(result.code, 0);
    EXPECT_THAT(result.out, HasSubstr("[前回取得]\nSong & Title\nAn Artist\n25:10 放送 (JST)\n"));
    EXPECT_THAT(result.out, HasSubstr("サーバーに接続できませんでした\n"));
    EXPECT_THAT(result.out, HasSubstr(" 更新\n"));

    // Another station has nothing cached.
    result = run({"now", "tokyoFM", "--json", "--widget"});
    EXPECT_EQ(result.code, 0);
    reading = nlohmann::json::parse(result.out);
    // Being unable to show a song is a valid reading: the code stays 0, the track and time are
    // null, and the reason goes into detail.
    EXPECT_EQ(reading["status"], "unavailable");
    EXPECT_EQ(reading["track"], nullptr);
    EXPECT_EQ(reading["checkedAt"], nullptr);
    EXPECT_EQ(reading["detail"], "サーバーに接続できませんでした");
}

TEST_F(CliTest, NowSaysWhenTheSongCouldNotBeRecorded)
{
    const auto server = serveJWaveWithCover("https://covers.test/image/" + std::string(40, 'a'));
    // Has to be the path the command derives from XDG_DATA_HOME, or the version change below would
    // touch a database that no run reads.
    const std::filesystem::path history = home.path() / "data" / "pomi" / "history.sqlite3";

    // The baseline: a song that is recorded leaves standard error empty, so the messages in later
    // runs come from the changes made between them.
    Outcome result = run({"now"});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.err, "");

    // A history from a newer build, then one whose folder is a plain file.
    {
        // Held in its own block so that the history object is destroyed before the plain SQLite
        // connection opens the same file.
        const auto opened = SongHistory::open(history);
        ASSERT_TRUE(opened);
    }
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(history.c_str(), &database), SQLITE_OK);
    // SQLite keeps user_version in the database header for the application's own use. Setting 99
    // is enough to have the file taken for one from a newer version.
    sqlite3_exec(database, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
    sqlite3_close(database);
    result = run({"now"});
    // The history is secondary: failing to record costs a message, not the exit code or the song
    // on standard output.
    EXPECT_EQ(result.code, 0);
    EXPECT_THAT(result.err, MatchesRegex("pomi: the song was not recorded in the history: .*newer "
                                         "version.*\n"));

    variables["XDG_DATA_HOME"] = (home.path() / "plain-file").string();
    std::ofstream(home.path() / "plain-file") << "x";
    result = run({"now"});
    EXPECT_EQ(result.code, 0);
    EXPECT_THAT(result.err, HasSubstr("pomi: the song was not recorded in the history: "));
    EXPECT_THAT(result.out, HasSubstr("Song & Title"));

    // No live song, nothing missed, and the history is not even opened.
    variables["POMIRADIO_CONNECT_TO"] = "::127.0.0.1:9";
    variables["XDG_DATA_HOME"] = (home.path() / "unused").string();
    result = run({"now", "tokyoFM"});
    EXPECT_EQ(result.err, "");
    // The data folder named above is new, so a "pomi" folder in it would show that the history had
    // been opened.
    EXPECT_FALSE(std::filesystem::exists(home.path() / "unused" / "pomi"));
}

TEST_F(CliTest, NowShowsAPagesControlCharactersHarmlessly)
{
    // A title that would set the terminal's title and clear its screen, and a C1 CSI in the
    // artist.
    HttpsTestServer server({"tokyo.test"});
    server.https().Get("/", [](const httplib::Request&, httplib::Response& response) {
        // The numeric references stand for ESC, BEL and the single-character CSI. They are plain
        // text in the HTML and become control characters only once the page is parsed.
        response.set_content("<p class='nowplaying_txt'><span class='nowplaying_time'>14:05</span>"
                             "<a class='nowplaying_song'>A&#x1B;]0;owned&#x7;&#x1B;[2J／"
                             "B&#x9B;31m</a></p>",
                             "text/html");
    });
    reachThrough(server);
    variables["POMIRADIO_TOKYOFM_HOST"] = "tokyo.test";

    Outcome result = run({"now", "tokyoFM"});
    EXPECT_EQ(result.code, 0) << result.err;
    // Each control character becomes one U+FFFD and the printable rest stays: ESC "]0;owned" BEL
    // ESC "[2J" is shown with three replacements.
    EXPECT_THAT(result.out,
                HasSubstr("[最新掲載曲]\nA\uFFFD]0;owned\uFFFD\uFFFD[2J\nB\uFFFD31m\n"));
    for (const char control : {'\x1B', '\x07'}) {
        EXPECT_EQ(result.out.find(control), std::string::npos);
    }
    // U+009B is the two bytes C2 9B in UTF-8, so the search is for the pair, not for one character
    // as above.
    EXPECT_EQ(result.out.find("\xC2\x9B"), std::string::npos);

    result = run({"now", "tokyoFM", "--json"});
    EXPECT_EQ(result.code, 0) << result.err;
    // JSON keeps the title as the page gave it and escapes the control characters, so a reader
    // gets the original back. The check is on the raw text because parsing would undo the escapes.
    EXPECT_THAT(result.out, HasSubstr("\"title\":\"A\\u001b]0;owned\\u0007\\u001b[2J\""));
}

TEST_F(CliTest, OutputThatCannotBeWrittenFailsTheCommand)
{
    variables["POMIRADIO_DEMO"] = "1";
    // One row for each way of printing: the parsed track, the reading as JSON and the reading as
    // text. Demo mode lets both now rows get as far as printing without a server.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"parse", "tokyoFM"}, {"now", "--json"}, {"now"}}) {
        SCOPED_TRACE(arguments.back());
        std::istringstream in(tokyoPage);
        RefusingOutput refusing;
        std::ostream out(&refusing);
        std::ostringstream err;
        // The page is valid and parse would return 0, so code 1 here comes from the output alone.
        EXPECT_EQ(runCli(arguments, in, out, err, environmentViewing(variables)), 1);
        EXPECT_THAT(err.str(), HasSubstr("cannot write standard output"));
    }
}

TEST_F(CliTest, StandardInputThatCannotBeReadIsNoPage)
{
    FailingInput failing;
    std::istream in(&failing);
    Outcome result = runWith({"parse", "tokyoFM"}, in);
    EXPECT_EQ(result.code, 2);
    // Unlike a page without a song, which prints a JSON failure and returns 1, an unreadable input
    // prints nothing on standard output.
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, HasSubstr("cannot read standard input"));

    // The program's own standard input: a folder and a closed descriptor fail to read, a pipe
    // reads whole.
    const int folder = open(home.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // Duplicating and closing gives a number that was valid and now names nothing. Descriptors are
    // handed out lowest free number first, so opening another one before the "closed" row could
    // bring this number back to life.
    const int closed = dup(pipeEnds[1]);
    close(closed);
    // The page is far smaller than a pipe's buffer, so the write finishes although nobody is
    // reading yet.
    ASSERT_EQ(write(pipeEnds[1], tokyoPage.data(), tokyoPage.size()),
              static_cast<ssize_t>(tokyoPage.size()));
    // The reader sees end of file only when no write end is left open. Without this close the
    // "pipe" row would wait forever.
    close(pipeEnds[1]);

    const struct {
        const char* name;
        int descriptor;
        int code;
    } rows[] = {{"folder", folder, 2}, {"closed", closed, 2}, {"pipe", pipeEnds[0], 0}};

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new buffer and stream for each row, so an error state from one descriptor cannot carry
        // over to the next.
        FileDescriptorInput buffer(row.descriptor);
        std::istream descriptorIn(&buffer);
        result = runWith({"parse", "tokyoFM"}, descriptorIn);
        EXPECT_EQ(result.code, row.code) << result.err;
        if (row.code == 2) {
            EXPECT_THAT(result.err, HasSubstr("cannot read standard input"));
        }
    }
    close(folder);
    close(pipeEnds[0]);
}

TEST_F(CliTest, ArtworkOutReplacesTheFileWhole)
{
    const auto server = serveJWaveWithCover("https://covers.test/image/" + std::string(40, 'b'));
    const std::filesystem::path folder = home.path() / "covers";
    std::filesystem::create_directory(folder);
    const std::filesystem::path target = folder / "cover.jpg";
    std::ofstream(target) << "old";
    // A file written in place would change under its other name too.
    std::filesystem::create_hard_link(target, folder / "other-name.jpg");

    Outcome result = run({"now", "--artwork-out", target.string()});
    EXPECT_EQ(result.code, 0) << result.err;
    // The target now holds the JPEG while the other link still reads "old", so the name was moved
    // to a new file and the old content was left alone.
    EXPECT_TRUE(contentsOf(target).starts_with("\xff\xd8"));
    EXPECT_EQ(contentsOf(folder / "other-name.jpg"), "old");

    // A target that cannot be replaced fails and leaves no half-written file behind.
    std::filesystem::create_directory(folder / "a-folder");
    result = run({"now", "--artwork-out", (folder / "a-folder").string()});
    EXPECT_EQ(result.code, 1);
    EXPECT_THAT(result.err, HasSubstr("cannot write"));
    // The folder in this path does not exist. The command fails and does not create it, as the
    // list of names below confirms.
    result = run({"now", "--artwork-out", (folder / "missing" / "cover.jpg").string()});
    EXPECT_EQ(result.code, 1);

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order, so the names are sorted before comparing. The exact
    // list also rules out a leftover temporary file.
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<std::string>{"a-folder", "cover.jpg", "other-name.jpg"}));
}

} // namespace
