// SPDX-License-Identifier: MIT
#include "FakeTransport.h"

#include <algorithm>

// Keeps the canned answers, the hook and the request log under one mutex, so worker threads can
// call get() while a test sets answers or reads the log. URLs are matched exactly, and a second
// answer for the same URL replaces the first.
void FakeTransport::answer(const std::string& url, Answer result)
{
    std::lock_guard lock(m_mutex);
    m_answers.insert_or_assign(url, std::move(result));
}

void FakeTransport::onRequest(std::function<void(const HttpRequest&)> hook)
{
    std::lock_guard lock(m_mutex);
    m_hook = std::move(hook);
}

std::vector<HttpRequest> FakeTransport::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::size_t FakeTransport::requestCount(std::string_view url) const
{
    std::lock_guard lock(m_mutex);
    return static_cast<std::size_t>(std::ranges::count_if(
        m_requests, [url](const HttpRequest& request) { return request.url == url; }));
}

FakeTransport::Answer FakeTransport::get(const HttpRequest& request, std::stop_token)
{
    std::function<void(const HttpRequest&)> hook;
    Answer result = std::unexpected(TransportError{6, "サーバーが見つかりません"});
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
        hook = m_hook;
        if (auto found = m_answers.find(request.url); found != m_answers.end()) {
            result = found->second;
        }
    }
    // Runs with the mutex released, so the hook may itself call answer() or requests() without
    // deadlock. The result is already picked by then; an answer set here counts from the next
    // request.
    if (hook) {
        hook(request);
    }
    return result;
}

HttpResponse okResponse(const std::string& url, std::string_view body, std::string mimeType)
{
    return {.status = 200,
            .finalURL = url,
            .mimeType = std::move(mimeType),
            .body = Bytes(body.begin(), body.end())};
}
