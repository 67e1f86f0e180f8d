// SPDX-License-Identifier: MIT
#include "Cli.h"
#include "Fixtures.h"
#include "HttpsTestServer.h"
#include "SteppedFollow.h"
#include "TemporaryDirectory.h"
#include "TestEnvironment.h"

#include <functional>
#include <map>
#include <mutex>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace std::chrono_literals;

// Runs the watch command against three local station pages and checks what it prints, how long it
// sleeps and which stations it asks. The fixture serves the pages and routes the command to them
// through environment variables; SteppedFollow replaces real waiting, so a test can change a page
// between two reads. Pages and counts sit behind one mutex because the server answers on its own
// threads. Edits to a page go through a text replacement that throws std::out_of_range when the
// searched text is missing.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    text.replace(text.find(from), from.size(), to);
    return text;
}

// The three stations' sample pages on their own test hosts, each page replaceable and each
// request counted.
class WatchCommandTest : public testing::Test {
protected:
    WatchCommandTest()
    {
        const std::pair<const char*, const char*> stations[] = {
            {"/songlist/", "jwave.test"}, {"/", "tokyofm.test"}, {"/search", "interfm.test"}};
        m_pages = {{"jwave.test", readFixture("jWave-page.html")},
                   {"tokyofm.test", readFixture("tokyoFM-page.html")},
                   {"interfm.test", readFixture("interFM-page.html")}};
        for (const auto& [path, host] : stations) {
            // The lambda copies the host pointer, which names a string literal and so outlives the
            // loop.
            m_server.https().Get(
                path, [this, host](const httplib::Request&, httplib::Response& response) {
                    const std::lock_guard lock(m_mutex);
                    // Counted before the page is looked at, so failed answers count as well.
                    ++requests[host];
                    const std::string& page = m_pages[host];
                    // An empty page stands for a station that is down: serve(host, "") turns its
                    // answers into 503 until another page is set.
                    if (page.empty()) {
                        response.status = 503;
                        return;
                    }
                    response.set_content(page, "text/html");
                });
        }
        // The variable takes a single string, so the entries are joined with commas, with none
        // before the first.
        std::string connectTo;
        for (const std::string& entry : m_server.transportOptions().connectTo) {
            connectTo += (connectTo.empty() ? "" : ",") + entry;
        }
        m_variables = {{"XDG_CONFIG_HOME", (m_home.path() / "config").string()},
                       {"XDG_DATA_HOME", (m_home.path() / "data").string()},
                       {"POMIRADIO_JWAVE_HOST", "jwave.test"},
                       {"POMIRADIO_TOKYOFM_HOST", "tokyofm.test"},
                       {"POMIRADIO_INTERFM_HOST", "interfm.test"},
                       {"POMIRADIO_COVER_HOST", "cover.test"},
                       {"POMIRADIO_CA_FILE", m_server.caFile().string()},
                       {"POMIRADIO_CONNECT_TO", connectTo}};
    }

    void serve(const std::string& host, std::string page)
    {
        const std::lock_guard lock(m_mutex);
        m_pages[host] = std::move(page);
    }

    // Returns a copy, so the text stays usable after the lock is released and the page is
    // replaced.
    std::string page(const std::string& host)
    {
        const std::lock_guard lock(m_mutex);
        return m_pages[host];
    }

    // Gives the exit code and standard output; the error stream is collected but not returned.
    std::pair<int, std::string> run(std::vector<std::string> arguments, FollowControl* follow)
    {
        arguments.insert(arguments.begin(), "watch");
        std::istringstream in;
        std::ostringstream out;
        std::ostringstream err;
        const int code = runCli(arguments, in, out, err, environmentOf(m_variables), follow);
        return {code, out.str()};
    }

    std::map<std::string, int> requests;

private:
    TemporaryDirectory m_home;
    HttpsTestServer m_server{{"jwave.test", "tokyofm.test", "interfm.test", "cover.test"}};
    Variables m_variables;
    std::mutex m_mutex;
    std::map<std::string, std::string> m_pages;
};

} // namespace

TEST_F(WatchCommandTest, PrintsEachMatchingAiringOnceWhileEveryStationKeepsItsOwnBackOff)
{
    const std::string interFM = page("interfm.test");
    // Step n runs after the nth read and before the next: step 1 acts between 0 and 90 s, step 3
    // between 180 and 270 s. The fifth sleep ends the loop, so five sleeps go with five reads.
    SteppedFollow follow(5, [&](int sleep) {
        switch (sleep) {
        case 1:
            // J-WAVE starts failing; the same songs stay on the other two.
            serve("jwave.test", "");
            break;
        case 3:
            // The InterFM song airs again at a later printed time: a new airing.
            serve("interfm.test", replaced(interFM, ">23:52<", ">23:56<"));
            break;
        }
    });
    const auto [code, out] = run({"ツバメ", "nora vale"}, &follow);
    EXPECT_EQ(code, 0);

    // "ツバメ" is a listed part of TOKYO FM's "ソラノ・ミチ & ツバメ", not of InterFM's
    // "ツバメ・楽団"; "nora vale" is InterFM's first credit, folded. J-WAVE's artist is no
    // favourite.
    EXPECT_EQ(out, "TOKYO FM  14:05 放送  東京/夜間飛行 / ソラノ・ミチ & ツバメ\n"
                   "interfm  23:52 放送  星降る& 交差点☆ / Nora Vale ＆ ツバメ・楽団\n"
                   "interfm  23:56 放送  星降る& 交差点☆ / Nora Vale ＆ ツバメ・楽団\n");
    // Reads at 0, 90, 180, 270 and 360 s: TOKYO FM and InterFM every 90 s; J-WAVE, failing from
    // 90 s on, next at 270 s (180 s later) and then not before 630 s.
    EXPECT_EQ(follow.delays, (std::vector<std::chrono::seconds>{90s, 90s, 90s, 90s, 90s}));
    // J-WAVE's three are the good read at 0 s and the failed ones at 90 and 270 s.
    EXPECT_EQ(requests, (std::map<std::string, int>{
                            {"jwave.test", 3}, {"tokyofm.test", 5}, {"interfm.test", 5}}));
}

TEST_F(WatchCommandTest, JsonLinesAndUsageErrors)
{
    SteppedFollow follow(1, [](int) {});
    const auto [code, out] = run({"--json", "ソラノ・ミチ"}, &follow);
    EXPECT_EQ(code, 0);
    // parse throws on anything after the first value, so this also proves that only one line was
    // printed.
    const nlohmann::json line = nlohmann::json::parse(out);
    EXPECT_EQ(line["station"], "tokyoFM");
    EXPECT_EQ(line["status"], "live");
    EXPECT_EQ(line["track"]["artist"], "ソラノ・ミチ & ツバメ");

    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"--json"}, {"Aimer", "--follow"}}) {
        // Should the arguments be accepted after all, the loop still ends after one sleep and the
        // test fails instead of hanging.
        SteppedFollow unused(1, [](int) {});
        EXPECT_EQ(run(arguments, &unused), std::pair(2, std::string()));
    }
}
