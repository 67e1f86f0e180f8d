// SPDX-License-Identifier: MIT
#pragma once

#include "Bytes.h"

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <stop_token>
#include <string>

struct HttpRequest {
    std::string url;
    // The transfer fails when no data arrives for this long; zero means no limit.
    std::chrono::milliseconds idleTimeout{0};
    // The transfer fails when it has not completed in this time; zero means no limit.
    std::chrono::milliseconds totalTimeout{0};
    // A body longer than this fails the transfer as soon as it is known; none means no limit.
    std::optional<std::size_t> maxBodyBytes;
};

// A time limit in seconds as a request carries it. Never zero, which would mean no limit at all:
// a limit too small or not a number becomes one millisecond.
inline std::chrono::milliseconds transferLimit(double seconds)
{
    if (!(seconds >= 0.001)) {
        return std::chrono::milliseconds{1};
    }
    return std::chrono::round<std::chrono::milliseconds>(std::chrono::duration<double>(seconds));
}

struct HttpResponse {
    // 0 when the answer was not an HTTP answer.
    long status = 0;
    // The URL of the final answer, after any redirects; empty when unknown.
    std::string finalURL;
    // The media type of the answer without its parameters ("image/jpeg"); empty when absent.
    std::string mimeType;
    Bytes body;
};

// A failure of the transfer itself. The code is the curl code; the description is a short
// Japanese text for the user where one helps (time-out, host not found, …), else empty.
struct TransportError {
    int curlCode = 0;
    std::string description;

    bool operator==(const TransportError&) const = default;
};

// One GET per call: a fresh connection setup, no cookies, redirects followed, TLS verified.
// A stop request ends a running transfer promptly with a transport error.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual std::expected<HttpResponse, TransportError> get(const HttpRequest& request,
                                                            std::stop_token stop) = 0;
};
