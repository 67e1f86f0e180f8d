// SPDX-License-Identifier: MIT
#pragma once

#include "HttpTransport.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// Answers GETs from a table of canned results by URL and records every request. A URL without
// an answer fails the way an unknown host does.
class FakeTransport final : public HttpTransport {
public:
    using Answer = std::expected<HttpResponse, TransportError>;

    void answer(const std::string& url, Answer result);
    // Runs before each answer is handed out, for instance to cancel the caller mid-run.
    void onRequest(std::function<void(const HttpRequest&)> hook);

    std::vector<HttpRequest> requests() const;
    std::size_t requestCount(std::string_view url) const;

    Answer get(const HttpRequest& request, std::stop_token stop) override;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, Answer> m_answers;
    std::function<void(const HttpRequest&)> m_hook;
    std::vector<HttpRequest> m_requests;
};

// A 200 answer from the URL itself, with the body's bytes.
HttpResponse okResponse(const std::string& url, std::string_view body,
                        std::string mimeType = "text/html");
