// SPDX-License-Identifier: MIT
#include "ArtworkDownload.h"

#include "CurlTransport.h"
#include "FakeTransport.h"
#include "HttpsTestServer.h"
#include "TestImages.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Tests downloadArtwork twice over: first with a FakeTransport that gives scripted answers, then
// with CurlTransport talking to a loopback HTTPS server. The scripted half settles which answers
// yield a thumbnail, which URLs are turned away before anything is sent, and which limits the
// request carries. The loopback half repeats the main rows over real HTTP, so that redirects and
// the body bound come from the transport itself. A refusal is an empty optional without a reason,
// so each table varies one thing at a time to show what caused it.
constexpr std::string_view coverHost = "covers.test";
// The last path segment is 40 hex digits with both letter cases in it, so accepting this URL also
// shows that capitals are allowed.
const std::string coverURL = "https://covers.test/image/0123456789abcdef0123456789ABCDEF01234567";
const std::string otherCoverURL =
    "https://covers.test/image/fedcba9876543210fedcba9876543210fedcba98";
// Expected as maxBodyBytes in the request and, separately, as the largest body accepted from a
// transport that does not enforce the bound.
constexpr std::size_t largestBody = 2'000'000;

// The final URL defaults to coverURL, so an answer counts as not redirected unless a row names
// another one.
HttpResponse answer(long status, std::string mimeType, Bytes body,
                    const std::string& finalURL = coverURL)
{
    return {.status = status,
            .finalURL = finalURL,
            .mimeType = std::move(mimeType),
            .body = std::move(body)};
}

// The JPEG with zero bytes after its end marker, which decoders stop at.
Bytes padded(Bytes jpeg, std::size_t size)
{
    // This would cut the picture short if size were below its length; callers pass about two
    // million bytes, far more than the test JPEG has.
    jpeg.resize(size, 0);
    return jpeg;
}

bool isJpeg(const Bytes& bytes)
{
    return bytes.size() > 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
}

TEST(ArtworkDownloadTest, AcceptsOnlyAPlain200ImageAnswerFromTheURLItself)
{
    const Bytes jpeg = makeTestJpeg(400, 300);

    struct Row {
        const char* name;
        // Holds either a response or a std::unexpected transport error, so both kinds of failure
        // fit in one table.
        FakeTransport::Answer answer;
        bool artwork;
    };

    // Nearly the same JPEG goes into the rows, so the status, type, final URL or length decides.
    // The image/png row still carries JPEG bytes: the declared type only has to be an image type,
    // not match the content. The two padded rows differ by a single byte, 2,000,000 against
    // 2,000,001, which pins the bound as inclusive.
    const Row rows[] = {
        {"200 image/jpeg", answer(200, "image/jpeg", jpeg), true},
        {"any image type", answer(200, "image/png", jpeg), true},
        {"203", answer(203, "image/jpeg", jpeg), false},
        {"206", answer(206, "image/jpeg", jpeg), false},
        {"not an HTTP answer", answer(0, "image/jpeg", jpeg), false},
        {"generic binary type", answer(200, "application/octet-stream", jpeg), false},
        {"type in capitals", answer(200, "IMAGE/jpeg", jpeg), false},
        {"no type", answer(200, "", jpeg), false},
        {"redirected to another accepted cover", answer(200, "image/jpeg", jpeg, otherCoverURL),
         false},
        {"final URL unknown", answer(200, "image/jpeg", jpeg, ""), false},
        {"exactly the largest body", answer(200, "image/jpeg", padded(jpeg, largestBody)), true},
        {"one byte over", answer(200, "image/jpeg", padded(jpeg, largestBody + 1)), false},
        {"undecodable body", answer(200, "image/jpeg", Bytes(1000, 0x42)), false},
        {"transport error", std::unexpected(TransportError{28, "タイムアウトしました"}), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new transport for each row keeps the request count below from adding up across rows.
        FakeTransport transport;
        transport.answer(coverURL, row.answer);

        const std::optional<Bytes> artwork = downloadArtwork(transport, coverURL, coverHost, 5, {});

        EXPECT_EQ(artwork.has_value(), row.artwork);
        if (artwork) {
            // The thumbnail, not the downloaded bytes.
            EXPECT_TRUE(isJpeg(*artwork));
            // Compared with the unpadded JPEG, so even the row with a 2,000,000 byte body must
            // give something smaller than the original picture.
            EXPECT_LT(artwork->size(), jpeg.size());
        }
        // Holds for refused answers too: a failure is not tried again.
        EXPECT_EQ(transport.requestCount(coverURL), 1u);
    }
}

TEST(ArtworkDownloadTest, RefusedURLsAreNeverRequested)
{
    // Each URL breaks one rule: plain http, an explicit port even though it is the default one, a
    // query, 39 digits instead of 40, and another host.
    const std::string urls[] = {
        "http://covers.test/image/0123456789abcdef0123456789abcdef01234567",
        "https://covers.test:443/image/0123456789abcdef0123456789abcdef01234567",
        "https://covers.test/image/0123456789abcdef0123456789abcdef01234567?size=640",
        "https://covers.test/image/0123456789abcdef0123456789abcdef0123456",
        "https://elsewhere.test/image/0123456789abcdef0123456789abcdef01234567",
    };
    const Bytes jpeg = makeTestJpeg(400, 300);
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        FakeTransport transport;
        // A perfect answer is ready under the same final URL, so only the check made before the
        // request can cause the refusal.
        transport.answer(url, answer(200, "image/jpeg", jpeg, url));

        EXPECT_FALSE(downloadArtwork(transport, url, coverHost, 5, {}).has_value());
        EXPECT_TRUE(transport.requests().empty());
    }
}

TEST(ArtworkDownloadTest, RequestCarriesTheTimeLimitsAndTheBodyBound)
{
    struct Row {
        double limit;
        std::chrono::milliseconds idle;
        std::chrono::milliseconds whole;
    };

    // The idle limit is 4 s unless the whole limit is shorter: 5 gives 4 s and 5 s, while 3 gives
    // 3 s for both.
    const Row rows[] = {{5, 4s, 5s}, {3, 3s, 3s}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.limit);
        FakeTransport transport;

        // No answer is scripted and the result is ignored, because only the recorded request
        // matters here.
        downloadArtwork(transport, coverURL, coverHost, row.limit, {});

        const std::vector<HttpRequest> requests = transport.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].url, coverURL);
        EXPECT_EQ(requests[0].idleTimeout, row.idle);
        EXPECT_EQ(requests[0].totalTimeout, row.whole);
        EXPECT_EQ(requests[0].maxBodyBytes, largestBody);
    }
}

// The real transport against a loopback HTTPS server posing as the image host.
class ArtworkDownloadOverHttpsTest : public testing::Test {
protected:
    // Must stay above transport, whose options are taken from the running server; members are
    // built in this order and destroyed in reverse.
    HttpsTestServer server{{std::string(coverHost)}};
    CurlTransport transport{server.transportOptions()};
    Bytes jpeg = makeTestJpeg(400, 300);

    static std::string url(char digit) { return "https://covers.test" + path(digit); }

    // Repeats one character 40 times to form a valid cover path, so the character has to be a hex
    // digit, as 'a' to 'e' are.
    static std::string path(char digit) { return "/image/" + std::string(40, digit); }

    void serve(char digit, int status, const char* mimeType, const Bytes& body)
    {
        // Captures by value because the handler runs later, when a temporary body such as the one
        // from padded() is gone.
        server.https().Get(path(digit), [=](const httplib::Request&, httplib::Response& response) {
            response.status = status;
            response.set_content(reinterpret_cast<const char*>(body.data()), body.size(), mimeType);
        });
    }
};

TEST_F(ArtworkDownloadOverHttpsTest, OnlyTheDirectImageAnswerGivesACover)
{
    serve('a', 200, "image/jpeg", jpeg);
    serve('b', 203, "image/jpeg", jpeg);
    serve('c', 200, "application/octet-stream", jpeg);
    serve('d', 200, "image/jpeg", padded(jpeg, largestBody + 1));
    // The target is the cover that passes in the first row, so this row can fail only because the
    // answer came from a URL other than the one asked for.
    server.https().Get(path('e'), [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect(url('a'));
    });

    struct Row {
        const char* name;
        char digit;
        bool artwork;
    };

    const Row rows[] = {
        {"200 image/jpeg", 'a', true},
        {"203", 'b', false},
        {"generic binary type", 'c', false},
        {"one byte over the largest body", 'd', false},
        {"redirect to a cover that would pass", 'e', false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<Bytes> artwork =
            downloadArtwork(transport, url(row.digit), coverHost, 5, {});
        EXPECT_EQ(artwork.has_value(), row.artwork);
        if (artwork) {
            EXPECT_TRUE(isJpeg(*artwork));
        }
    }
}

} // namespace
