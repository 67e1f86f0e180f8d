// SPDX-License-Identifier: MIT
#include "Cli.h"
#include "HttpsTestServer.h"
#include "SteppedFollow.h"
#include "TemporaryDirectory.h"
#include "TestEnvironment.h"

#include <atomic>
#include <functional>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace std::chrono_literals;

// Runs the bar command through runCli against a local HTTPS server that stands in for the
// station's site, then checks the exit code and the printed lines. jWavePage puts title and artist
// into the page as raw HTML, so tests write entities such as &amp; themselves. serve chooses what
// the next request gets, and the fixture leads the command to the server through environment
// variables. For following, SteppedFollow takes the place of waiting and lets a test change the
// page between two fetches.
std::string jWavePage(const std::string& title, const std::string& artist)
{
    return "<div id='block_nowplaying'><div class='song_info'><h4>" + title +
           "</h4><p class='txt_artist'>" + artist + "</p><p class='time'>14:38</p></div></div>";
}

// Each test has its own server and its own directories for configuration and data, so no stored
// song or setting carries over from one test to the next.
class BarCommandTest : public testing::Test {
protected:
    BarCommandTest()
    {
        m_server.https().Get("/songlist/",
                             [this](const httplib::Request&, httplib::Response& response) {
                                 // Requests are answered on a thread of the server while the test
                                 // may be calling serve, so page and status are read under the
                                 // same lock.
                                 const std::lock_guard lock(m_mutex);
                                 if (m_status != 200) {
                                     response.status = m_status;
                                     return;
                                 }
                                 response.set_content(m_page, "text/html");
                             });
        std::string connectTo;
        for (const std::string& entry : m_server.transportOptions().connectTo) {
            // Joins the entries with commas and puts none before the first, because the variable
            // holds the whole list as one string.
            connectTo += (connectTo.empty() ? "" : ",") + entry;
        }
        m_variables = {{"XDG_CONFIG_HOME", (m_home.path() / "config").string()},
                       {"XDG_DATA_HOME", (m_home.path() / "data").string()},
                       {"POMIRADIO_JWAVE_HOST", "radio.test"},
                       {"POMIRADIO_CA_FILE", m_server.caFile().string()},
                       {"POMIRADIO_CONNECT_TO", connectTo}};
    }

    // Replaces page and status in one step, so a request cannot see a new page with an old status.
    // Leaving out the status sets it back to 200, which is how the follow test ends its outage.
    void serve(std::string page, int status = 200)
    {
        const std::lock_guard lock(m_mutex);
        m_page = std::move(page);
        m_status = status;
    }

    // Returns the exit code and standard output. Error output is collected separately and left
    // out, so an empty string means that nothing reached the bar.
    std::pair<int, std::string> run(std::vector<std::string> arguments,
                                    FollowControl* follow = nullptr)
    {
        arguments.insert(arguments.begin(), "bar");
        std::istringstream in;
        std::ostringstream out;
        std::ostringstream err;
        const int code = runCli(arguments, in, out, err, environmentOf(m_variables), follow);
        return {code, out.str()};
    }

private:
    TemporaryDirectory m_home;
    HttpsTestServer m_server{{"radio.test"}};
    Variables m_variables;
    std::mutex m_mutex;
    std::string m_page;
    int m_status = 200;
};

} // namespace

TEST_F(BarCommandTest, OneLineInEachFormat)
{
    serve(jWavePage("夜明けの&amp;ラジオ &lt;Live&gt;", "ミナト %{F#f00}"));
    EXPECT_EQ(run({}), std::pair(0, std::string("夜明けの&ラジオ <Live> / ミナト %{F#f00}\n")));
    // In polybar "%{" opens a formatting tag. The expected text puts the tag %{O0}, an offset of
    // zero, between the two characters, so the artist's "%{F#f00}" is shown as text and sets no
    // colour.
    EXPECT_EQ(run({"--format", "polybar"}).second,
              "夜明けの&ラジオ <Live> / ミナト %%{O0}{F#f00}\n");

    // The text is cut before it is escaped: the ten characters kept are 夜明けの, &, ラジオ, a space and
    // <. Each entity therefore counts as one character and cannot be cut in half.
    const auto [code, out] = run({"jWave", "--format", "waybar", "--width", "10"});
    EXPECT_EQ(code, 0);
    const nlohmann::json line = nlohmann::json::parse(out);
    EXPECT_EQ(line["text"], "夜明けの&amp;ラジオ &lt;…");
    EXPECT_EQ(line["class"], "live");
    EXPECT_EQ(line["alt"], "jWave");
    // The tooltip is escaped like the text but is not shortened by --width.
    EXPECT_EQ(line["tooltip"], "J-WAVE 81.3 FM · 最新掲載曲\n夜明けの&amp;ラジオ &lt;Live&gt;\n"
                               "ミナト %{F#f00}\n14:38 放送 (JST)");
}

TEST_F(BarCommandTest, WidthCountsCharactersAsSeen)
{
    // Two code points that are seen as one character.
    const std::string combining = "e\u0301";
    serve(jWavePage(std::string(20, 'a'), "東京" + combining + combining));

    struct Row {
        const char* width;
        std::string text;
    };

    // The whole text is 20 + 3 + 2 + 2 = 27 characters, so 27 still fits. At 26 the last accented
    // letter goes as a unit with its accent. The ellipsis comes on top of the width and is not
    // counted in it.
    const Row rows[] = {
        {"40", std::string(20, 'a') + " / 東京" + combining + combining},
        {"27", std::string(20, 'a') + " / 東京" + combining + combining},
        {"26", std::string(20, 'a') + " / 東京" + combining + "…"},
        {"22", std::string(20, 'a') + " /" + "…"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.width);
        EXPECT_EQ(run({"--width", row.width}).second, row.text + "\n");
    }
}

TEST_F(BarCommandTest, FollowPrintsOnlyChangesAndBacksOffWhileFailing)
{
    serve(jWavePage("First", "A"));
    // The callback runs at each sleep, counted from 1. The page changes at the second sleep, so
    // the third fetch is the first to see Second. Fetches four and five fail, and the sixth finds
    // Third.
    SteppedFollow follow(6, [this](int sleep) {
        switch (sleep) {
        case 2:
            serve(jWavePage("Second", "B"));
            break;
        case 3:
            serve("", 503);
            break;
        case 5:
            serve(jWavePage("Third", "C"));
            break;
        }
    });
    const auto [code, out] = run({"--follow", "--format", "waybar"}, &follow);
    EXPECT_EQ(code, 0);

    std::vector<std::string> texts;
    std::vector<std::string> classes;
    std::istringstream lines(out);
    // Each line is parsed by itself, so each one has to be a complete JSON object.
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::json parsed = nlohmann::json::parse(line);
        texts.push_back(parsed["text"]);
        classes.push_back(parsed["class"]);
    }
    // Two failed fetches show the last song once, as last known.
    EXPECT_EQ(texts,
              (std::vector<std::string>{"First / A", "Second / B", "Second / B", "Third / C"}));
    // "Second / B" is printed twice because its class changed, although its text did not. The
    // second failed fetch changes neither and prints nothing.
    EXPECT_EQ(classes, (std::vector<std::string>{"live", "live", "lastKnown", "live"}));
    // The delay doubles with each failure in a row, from 90 to 180 and 360 seconds, and the first
    // success brings it back to 90.
    EXPECT_EQ(follow.delays, (std::vector<std::chrono::seconds>{90s, 90s, 90s, 180s, 360s, 90s}));
}

// JWAVE is refused although jWave is accepted above, so station names are matched with their case.
// Each of these must give exit code 2 and leave standard output empty.
TEST_F(BarCommandTest, UsageErrors)
{
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--format", "i3"},
                                                      {"--width", "0"},
                                                      {"--width"},
                                                      {"JWAVE"},
                                                      {"jWave", "interFM"},
                                                      {"--json"}}) {
        SCOPED_TRACE(arguments.front());
        EXPECT_EQ(run(arguments), std::pair(2, std::string()));
    }
}
