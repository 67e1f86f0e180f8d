#include "HtmlText.h"
#include "ParsedURL.h"
#include "RadioClient.h"
#include "RadioPageParser.h"

#include <algorithm>
#include <chrono>

namespace {

using RadioSource::Failure;

constexpr double maxIdleSeconds = 12;

// A real station page is a few hundred kilobytes, and pages of many megabytes already fail on the
// parsers' work bound. The cap keeps a broken or hostile server (or a compressed body that
// unpacks without end) from filling memory first.
constexpr std::size_t maxPageBytes = 16'000'000;

// The answer must come from the page itself: still https, and the very host that was asked,
// compared as text. A redirect elsewhere could hand the parser anybody's page.
bool isFromPage(const std::string& finalURL, const std::string& pageURL)
{
    const std::optional<ParsedURL> final = parseURL(finalURL);
    if (!final || final->scheme != "https") {
        return false;
    }
    const std::optional<ParsedURL> page = parseURL(pageURL);
    const std::optional<std::string> pageHost = page ? page->host : std::nullopt;
    return final->host == pageHost;
}

} // namespace

std::expected<RadioTrack, FetchError> RadioClient::fetchTrack(double limitSeconds,
                                                              std::stop_token stop) const
{
    const RadioSettings& settings = m_services->settings;
    const std::string pageURL = settings.pageURL(m_station);
    const HttpRequest request{
        .url = pageURL,
        .idleTimeout = transferLimit(std::min(limitSeconds, maxIdleSeconds)),
        .totalTimeout = transferLimit(limitSeconds),
        .maxBodyBytes = maxPageBytes,
    };

    std::expected<HttpResponse, TransportError> response =
        m_services->transport.get(request, std::move(stop));
    if (!response) {
        return std::unexpected(FetchError(response.error()));
    }
    if (response->status == 0) {
        return std::unexpected(FetchError(Failure::response()));
    }
    if (response->status < 200 || response->status > 299) {
        return std::unexpected(FetchError(Failure::status(static_cast<int>(response->status))));
    }
    if (!isFromPage(response->finalURL, pageURL)) {
        return std::unexpected(FetchError(Failure::format()));
    }

    // Pages are read as UTF-8 whatever they declare.
    const std::string_view text(reinterpret_cast<const char*>(response->body.data()),
                                response->body.size());
    if (!HtmlText::isValidUtf8(text)) {
        return std::unexpected(FetchError(Failure::format()));
    }
    ParseResult track = RadioPageParser::parse(text, m_station, settings.coverImageHost);
    if (!track) {
        return std::unexpected(FetchError(track.error()));
    }
    return std::move(*track);
}
