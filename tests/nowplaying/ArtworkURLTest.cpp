// SPDX-License-Identifier: MIT
#include "ArtworkURL.h"

#include <string>

#include <gtest/gtest.h>

// Fixes what isAcceptedArtworkURL lets through, as tables of URLs with the expected verdict. An
// accepted URL has the scheme https in lower case, exactly the given host, no port, user info,
// query or fragment, and a path of /image/ plus 40 hex digits. The rejected rows built on hex40
// change one part of such a URL, so a failure points at one rule. A second test covers hosts
// written as IPv6 literals.
TEST(ArtworkURL, AcceptsOnlyImagePathsOnTheCoverHostOverHttps)
{
    // Starts with '0', which is %30 when percent-encoded. The row with %30 followed by
    // hex40.substr(1) therefore decodes to this very string, 40 digits again.
    const std::string hex40 = "0123456789abcdef0123456789ABCDEF01234567";

    const struct {
        // A std::string rather than a C string, so the row with an embedded NUL keeps the five
        // bytes that follow the valid URL.
        std::string url;
        bool accepted;
    } rows[] = {
        {"https://covers.test/image/" + hex40, true},
        {"https://covers.test/image/" + std::string(40, 'F'), true},
        {"https://covers.test/image/%30" + hex40.substr(1), true}, // the path is read decoded
        {"HTTPS://covers.test/image/" + hex40, false},
        {"http://covers.test/image/" + hex40, false},
        {"https://Covers.test/image/" + hex40, false},
        {"https://other.test/image/" + hex40, false},
        {"https://covers.test.evil.test/image/" + hex40, false},
        {"https://covers.test:443/image/" + hex40, false},
        {"https://user@covers.test/image/" + hex40, false},
        {"https://user:pw@covers.test/image/" + hex40, false},
        {"https://covers.test/image/" + hex40 + "?w=300", false},
        {"https://covers.test/image/" + hex40 + "#top", false},
        {"https://covers.test/image/" + hex40 + "?", false},
        {"https://covers.test/image/" + hex40 + "#", false},
        {"https://@covers.test/image/" + hex40, false},
        {"https://covers.test/a/../image/" + hex40, false},
        {"https://covers.test/./image/" + hex40, false},
        {"https://covers.test/image/" + hex40.substr(1), false},
        {"https://covers.test/image/" + hex40 + "0", false},
        {"https://covers.test/image/" + hex40.substr(1) + "g", false},
        {"https://covers.test/images/" + hex40, false},
        {"https://covers.test/image/" + hex40 + "/", false},
        // The URL as written, not as a lenient parser repairs it.
        {"https:/covers.test/image/" + hex40, false},
        {"https:///covers.test/image/" + hex40, false},
        {"https:covers.test/image/" + hex40, false},
        {"https://covers.test:/image/" + hex40, false},
        {"https://%63overs.test/image/" + hex40, false},
        {"https://covers.test/image/" + hex40 + std::string("\0evil", 5), false},
        {"https://covers.test/image/" + hex40 + "\t", false},
        {"https://covers.test\\image/" + hex40, false},
        {"not a url", false},
        {"", false},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        // The host is compared as text: "Covers.test" is refused although host names ignore case
        // elsewhere.
        EXPECT_EQ(isAcceptedArtworkURL(row.url, "covers.test"), row.accepted);
    }
}

TEST(ArtworkURL, AnIpLiteralHostIsComparedWithItsBrackets)
{
    // Forty times 'a' is a valid cover path, so the host part alone decides the three checks
    // below.
    const std::string path = "/image/" + std::string(40, 'a');
    EXPECT_TRUE(isAcceptedArtworkURL("https://[::1]" + path, "[::1]"));
    EXPECT_FALSE(isAcceptedArtworkURL("https://[::1]" + path, "::1"));
    // A colon with no digits after it is refused here as it is for a named host.
    EXPECT_FALSE(isAcceptedArtworkURL("https://[::1]:" + path, "[::1]"));
}
