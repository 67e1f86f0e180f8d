#include "ParsedURL.h"

#include <memory>

#include <curl/curl.h>

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};

struct CurlStringDeleter {
    void operator()(char* text) const noexcept { curl_free(text); }
};

// The part, or nothing when the URL lacks it.
std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned int flags = 0)
{
    char* raw = nullptr;
    if (curl_url_get(url, which, &raw, flags) != CURLUE_OK || raw == nullptr) {
        return std::nullopt;
    }
    std::unique_ptr<char, CurlStringDeleter> owned(raw);
    return std::string(owned.get());
}

} // namespace

std::optional<ParsedURL> parseURL(std::string_view text)
{
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    // The path is kept as written: "/a/../image/…" is not "/image/…".
    if (!url || curl_url_set(url.get(), CURLUPART_URL, std::string(text).c_str(),
                             CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS) != CURLUE_OK) {
        return std::nullopt;
    }
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    ParsedURL parsed;
    parsed.scheme = std::string(text.substr(0, colon));
    parsed.host = part(url.get(), CURLUPART_HOST);
    parsed.path = part(url.get(), CURLUPART_PATH, CURLU_URLDECODE).value_or("");
    parsed.hasPort = part(url.get(), CURLUPART_PORT).has_value();
    // curl drops empty parts ("…?", "…#", "//@host"); as written they are there all the same.
    const std::size_t fragment = text.find('#');
    const std::string_view beforeFragment = text.substr(0, fragment);
    const std::size_t authorityStart = beforeFragment.find("//");
    const std::string_view authority =
        authorityStart == std::string_view::npos
            ? std::string_view()
            : beforeFragment.substr(authorityStart + 2,
                                    beforeFragment.find_first_of("/?", authorityStart + 2) -
                                        (authorityStart + 2));
    parsed.hasUser = part(url.get(), CURLUPART_USER).has_value() ||
                     authority.find('@') != std::string_view::npos;
    parsed.hasPassword = part(url.get(), CURLUPART_PASSWORD).has_value();
    parsed.hasQuery = beforeFragment.find('?') != std::string_view::npos;
    parsed.hasFragment = fragment != std::string_view::npos;
    return parsed;
}
