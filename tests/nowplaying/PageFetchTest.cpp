// SPDX-License-Identifier: MIT
#include "CurlTransport.h"
#include "FakeTransport.h"
#include "HttpsTestServer.h"
#include "MemoryDefaultsStore.h"
#include "RadioClient.h"

#include <functional>
#include <mutex>

#include <curl/curl.h>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using RadioSource::Failure;

namespace {

// The smallest page the TOKYO FM parser reads; the song's separator is U+FF0F.
constexpr const char* tokyoFMPage =
    R"(<p class="nowplaying_txt"><span class="nowplaying_time">14:05</span>)"
    R"(<a class="nowplaying_song" href="#">Title／Artist</a></p>)";

// The text around U+FF0F in the link becomes title and artist. The page offers no image, so the
// artwork must be absent, not empty.
const RadioTrack tokyoFMTrack{
    .title = "Title", .artist = "Artist", .airedAt = "14:05", .artworkURL = std::nullopt};

// Gives each station its own host, so a request sent to the wrong station's address is noticed.
// The names use the reserved .test domain, which does not exist in public DNS.
RadioSettings testSettings()
{
    return {.jWaveHost = "jwave.test",
            .tokyoFMHost = "radio.test",
            .interFMHost = "interfm.test",
            .coverImageHost = "covers.test"};
}

// Turns a result into text for assertion messages. The order matters: the error may be read only
// after success is ruled out, and std::get at the end relies on the error being a TransportError
// once it is not a Failure.
std::string describe(const std::expected<RadioTrack, FetchError>& result)
{
    if (result) {
        return "track " + result->title;
    }
    if (const auto* failure = std::get_if<Failure>(&result.error())) {
        return std::string(failure->name());
    }
    return "transport " + std::to_string(std::get<TransportError>(result.error()).curlCode);
}

// The TOKYO FM page ("/") of radio.test, served over real TLS; each test says how "/" answers.
// The test page's track when the answer is accepted, else the format failure.
void expectTrackOrFormat(const std::expected<RadioTrack, FetchError>& result, bool accepted)
{
    if (accepted) {
        // A fatal check, because the next line dereferences the result. It leaves only this
        // helper, so the calling test goes on with its next row.
        ASSERT_TRUE(result) << describe(result);
        EXPECT_EQ(*result, tokyoFMTrack);
    } else {
        ASSERT_FALSE(result) << describe(result);
        EXPECT_EQ(result.error(), FetchError(Failure::format())) << describe(result);
    }
}

// Runs the client through the real curl transport against a local TLS server. A test sets the
// answer for "/" with answerRoot and then calls fetch; the other paths have fixed answers.
class PageFetchTest : public ::testing::Test {
protected:
    using Handler = std::function<void(httplib::Response&)>;

    PageFetchTest()
    {
        // The route is registered once and calls whatever m_root holds at the time, so tests can
        // change the answer without touching the server. A test must set m_root before fetching,
        // because calling an empty std::function throws.
        m_server.https().Get("/", [this](const httplib::Request&, httplib::Response& response) {
            // The lock is held while the answer is produced, so answerRoot cannot replace a
            // handler that is still running; it waits for it to finish.
            std::lock_guard lock(m_mutex);
            m_root(response);
        });
        // The redirect targets all serve the valid song page. If the client read a page it should
        // refuse, the test would get a track instead of the expected failure.
        auto page = [](const httplib::Request&, httplib::Response& response) {
            response.set_content(tokyoFMPage, "text/html; charset=UTF-8");
        };
        m_server.https().Get("/onair", page);
        m_server.http().Get("/", page);
        m_server.https().Get("/other", page);
    }

    // Must come before the fetch it is meant for, and the handler stays in place for later
    // requests until it is replaced.
    void answerRoot(Handler handler)
    {
        std::lock_guard lock(m_mutex);
        m_root = std::move(handler);
    }

    // Builds a new client for each call on the shared services. The 18 seconds are the caller's
    // whole time limit.
    std::expected<RadioTrack, FetchError> fetch()
    {
        return RadioClient(RadioStation::tokyoFM, false, m_services).fetchTrack(18, {});
    }

    // Captures the location by value because the returned handler runs after this function has
    // ended.
    static Handler redirectTo(std::string location)
    {
        return [location](httplib::Response& response) { response.set_redirect(location); };
    }

    // Lists each https host that the redirect rows use. It must be declared before m_services,
    // whose initializer asks it for the transport options.
    HttpsTestServer m_server{{"radio.test", "other.radio.test", "RADIO.test"}};
    std::shared_ptr<const RadioServices> m_services = std::make_shared<const RadioServices>(
        RadioServices{.settings = testSettings(),
                      .transport = std::make_shared<CurlTransport>(m_server.transportOptions()),
                      .defaults = std::make_shared<MemoryDefaultsStore>()});

    std::mutex m_mutex;
    // Written by the test through answerRoot and read while a request is served, in both cases
    // under m_mutex.
    Handler m_root;
};

// Redirects are judged by where they end: https and exactly the station's host. Path, query and an
// explicit port 443 make no difference.
TEST_F(PageFetchTest, OnlyTheStationsOwnHttpsPageIsRead)
{
    // The host is compared letter for letter, so RADIO.test is refused although DNS ignores case.
    // The subdomain is refused too, even though it serves the same valid page.
    const struct {
        const char* name;
        Handler root;
        bool accepted;
    } rows[] = {
        {"the page itself",
         [](httplib::Response& response) { response.set_content(tokyoFMPage, "text/html"); }, true},
        {"redirect to another path on the same host", redirectTo("/onair"), true},
        {"redirect to the same host with port and query",
         redirectTo("https://radio.test:443/onair?x=1"), true},
        {"redirect to plain http on the same host", redirectTo("http://radio.test/"), false},
        {"redirect to a subdomain", redirectTo("https://other.radio.test/other"), false},
        {"redirect to the host in other letter case", redirectTo("https://RADIO.test/onair"),
         false},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        answerRoot(row.root);
        expectTrackOrFormat(fetch(), row.accepted);
    }
}

TEST_F(PageFetchTest, StatusOutsideSuccessFailsWithItsCode)
{
    // An empty error means the track is expected. 203 shows that success is not limited to 200,
    // and the number in the detail text has to follow the status.
    const struct {
        int status;
        std::optional<FetchError> error;
        const char* detail;
    } rows[] = {
        {203, std::nullopt, ""},
        // A success without a body reaches the parser, which finds no song in it.
        {204, Failure::format(), "公式サイトの曲情報を読み取れませんでした"},
        {304, Failure::status(304), "公式サイトから取得できません（HTTP 304）"},
        {404, Failure::status(404), "公式サイトから取得できません（HTTP 404）"},
        {503, Failure::status(503), "公式サイトから取得できません（HTTP 503）"},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.status);
        // Capturing row by reference works because it refers to an element of the array, which
        // outlives the fetch in this iteration.
        answerRoot([&row](httplib::Response& response) {
            response.status = row.status;
            // HTTP allows no body with 204 and 304. The 404 and 503 answers do carry the valid
            // song page, so only their status can make them fail.
            if (row.status != 204 && row.status != 304) {
                response.set_content(tokyoFMPage, "text/html");
            }
        });
        const auto result = fetch();
        if (!row.error) {
            ASSERT_TRUE(result) << describe(result);
            EXPECT_EQ(*result, tokyoFMTrack);
            continue;
        }
        ASSERT_FALSE(result) << describe(result);
        EXPECT_EQ(result.error(), *row.error) << describe(result);
        EXPECT_EQ(detailText(result.error()), row.detail);
    }
}

TEST_F(PageFetchTest, BodyIsReadAsUtf8WhateverItDeclares)
{
    // The separator as a character reference keeps the first two pages pure ASCII and the
    // third one valid Shift_JIS, which a lenient decoder would turn into a song.
    const std::string asciiPage =
        R"(<meta charset="Shift_JIS"><p class="nowplaying_txt">)"
        R"(<span class="nowplaying_time">14:05</span>)"
        R"(<a class="nowplaying_song" href="#">Title&#xFF0F;Artist</a></p>)";
    // The last part is an ordinary literal because hex escapes are not processed in raw strings.
    // Its first byte, 0x83, is a UTF-8 continuation byte with no lead byte before it, so the body
    // is not valid UTF-8.
    const std::string shiftJisPage = R"(<meta charset="Shift_JIS"><p class="nowplaying_txt">)"
                                     R"(<span class="nowplaying_time">14:05</span>)"
                                     "<a class=\"nowplaying_song\" href=\"#\">"
                                     "\x83\x5e\x83\x43\x83\x67\x83\x8b&#xFF0F;Artist</a></p>";

    const struct {
        const char* name;
        std::string body;
        bool accepted;
    } rows[] = {
        {"ASCII declared Shift_JIS", asciiPage, true},
        {"UTF-8 declared Shift_JIS", tokyoFMPage, true},
        {"Shift_JIS with non-ASCII bytes", shiftJisPage, false},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        answerRoot([&row](httplib::Response& response) {
            // The header repeats the wrong charset for each row. The UTF-8 page passes only if
            // both declarations are ignored.
            response.set_content(row.body, "text/html; charset=Shift_JIS");
        });
        expectTrackOrFormat(fetch(), row.accepted);
    }
}

// The curl code and its description must reach the caller as they are, not turned into one of the
// page failures.
TEST_F(PageFetchTest, TransportFailurePassesThroughUnchanged)
{
    answerRoot([this](httplib::Response& response) {
        m_server.waitFor(1min);
        response.set_content(tokyoFMPage, "text/html");
    });

    // Uses a limit of one second instead of fetch(), whose 18 seconds would only make the test
    // slower. The handler waits for up to a minute, so the client's limit runs out first.
    const auto result = RadioClient(RadioStation::tokyoFM, false, m_services).fetchTrack(1, {});
    ASSERT_FALSE(result) << describe(result);
    EXPECT_EQ(result.error(), FetchError(TransportError{CURLE_OPERATION_TIMEDOUT,
                                                        "応答がなく時間切れになりました"}));
}

// Keeps the transport under its own type so that tests can set answers and read requests, while
// the services share the same object. The transport has to be declared first because the
// initializer of services uses it.
struct FakeServices {
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    std::shared_ptr<const RadioServices> services = std::make_shared<const RadioServices>(
        RadioServices{.settings = testSettings(),
                      .transport = transport,
                      .defaults = std::make_shared<MemoryDefaultsStore>()});
};

// The whole request gets the caller's limit, and the idle limit is the same but at most 12
// seconds. So 6 gives 6 and 6, 18 gives 12 and 18, and 12.5 keeps its fraction as 12500 ms.
TEST(PageFetch, LimitsFollowTheCallersTime)
{
    const struct {
        double limitSeconds;
        std::chrono::milliseconds idle;
        std::chrono::milliseconds whole;
    } rows[] = {
        {6, 6s, 6s},
        {18, 12s, 18s},
        {12.5, 12s, 12500ms},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.limitSeconds);
        // New services for each row, so the count of one request below covers this row alone.
        FakeServices fake;
        fake.transport->answer("https://radio.test/",
                               okResponse("https://radio.test/", tokyoFMPage));
        const auto result = RadioClient(RadioStation::tokyoFM, false, fake.services)
                                .fetchTrack(row.limitSeconds, {});
        EXPECT_TRUE(result) << describe(result);

        const std::vector<HttpRequest> requests = fake.transport->requests();
        // Fatal, because the lines below index the first request.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].url, "https://radio.test/");
        EXPECT_EQ(requests[0].idleTimeout, row.idle);
        EXPECT_EQ(requests[0].totalTimeout, row.whole);
        EXPECT_EQ(requests[0].maxBodyBytes, 16'000'000u);
    }
}

// The checks cover the transport error, the status, the final URL, the encoding and finally the
// song. Apart from the transport errors and the last row, each answer contains the complete song,
// so only the property named in the row can cause the failure.
TEST(PageFetch, ChecksTheAnswerBeforeParsing)
{
    // The final URL is set separately from the requested one, which lets a row imitate the end of
    // a redirect without a server.
    auto answer = [](long status, std::string finalURL, std::string body) {
        return HttpResponse{.status = status,
                            .finalURL = std::move(finalURL),
                            .mimeType = "text/html",
                            .body = Bytes(body.begin(), body.end())};
    };
    const std::string page = tokyoFMPage;
    const std::string url = "https://radio.test/";

    // Success covers 200 to 299, and status 0 has a failure of its own. The final URL needs a
    // lower-case https scheme and the exact host, while port 8443 passes. The invalid bytes come
    // after a readable song, so the whole body has to be valid UTF-8, not just the part that is
    // used.
    const struct {
        const char* name;
        FakeTransport::Answer answer;
        std::optional<FetchError> error;
    } rows[] = {
        {"transport error unchanged",
         std::unexpected(TransportError{7, "サーバーに接続できませんでした"}),
         TransportError{7, "サーバーに接続できませんでした"}},
        {"transport error without description", std::unexpected(TransportError{42, ""}),
         TransportError{42, ""}},
        {"not an HTTP answer", answer(0, url, page), Failure::response()},
        {"199", answer(199, url, page), Failure::status(199)},
        {"200", answer(200, url, page), std::nullopt},
        {"299", answer(299, url, page), std::nullopt},
        {"300", answer(300, url, page), Failure::status(300)},
        {"no final URL", answer(200, "", page), Failure::format()},
        {"final URL without scheme", answer(200, "radio.test/", page), Failure::format()},
        {"scheme in capitals", answer(200, "HTTPS://radio.test/", page), Failure::format()},
        {"other scheme", answer(200, "ftp://radio.test/", page), Failure::format()},
        {"final URL without host", answer(200, "https:///", page), Failure::format()},
        {"port, query and fragment not examined",
         answer(200, "https://radio.test:8443/x?y=1#z", page), std::nullopt},
        {"host with a trailing dot", answer(200, "https://radio.test./", page), Failure::format()},
        {"overlong UTF-8", answer(200, url, page + "\xC0\xAF"), Failure::format()},
        {"truncated UTF-8", answer(200, url, page + "\xE6\x9B"), Failure::format()},
        {"no song on the page", answer(200, url, "<p>nothing</p>"), Failure::format()},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakeServices fake;
        fake.transport->answer(url, row.answer);
        const auto result =
            RadioClient(RadioStation::tokyoFM, false, fake.services).fetchTrack(18, {});
        if (!row.error) {
            ASSERT_TRUE(result) << describe(result);
            EXPECT_EQ(*result, tokyoFMTrack);
        } else {
            ASSERT_FALSE(result) << describe(result);
            EXPECT_EQ(result.error(), *row.error) << describe(result);
        }
    }
}

// The failure itself shows which parser ran: an InterFM list holding only a space means no recent
// tracks, whereas the TOKYO FM client above reports a page without a song as a format failure.
TEST(PageFetch, HandsThePageToItsStationsParser)
{
    FakeServices fake;
    const std::string url = "https://interfm.test/search";
    fake.transport->answer(url, okResponse(url, R"(<ul class="music-search__music-list"> </ul>)"));

    const auto result = RadioClient(RadioStation::interFM, false, fake.services).fetchTrack(18, {});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), FetchError(Failure::noRecentTracks()));
    // One request also shows that an empty list is not fetched again.
    EXPECT_EQ(fake.transport->requestCount(url), 1u);
}

} // namespace
