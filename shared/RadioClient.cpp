// SPDX-License-Identifier: MIT
#include "RadioClient.h"

#include "ArtworkDownload.h"
#include "ParsedURL.h"
#include "RadioClientCache.h"
#include "RadioPageParser.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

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

// Time limits in seconds. The widget has to finish within the host's budget, so it waits less.
struct Limits {
    double page;
    double artwork;
};

constexpr Limits applicationLimits{.page = 18, .artwork = 5};
constexpr Limits widgetLimits{.page = 6, .artwork = 3};

RadioReading unavailableReading(std::string detail)
{
    return {.track = std::nullopt,
            .checkedAt = std::nullopt,
            .status = RadioStatus::unavailable,
            .detail = std::move(detail),
            .artwork = std::nullopt};
}

} // namespace

RadioClient::RadioClient(RadioStation station, bool widgetRequest,
                         std::shared_ptr<const RadioServices> services)
    : m_station(station)
    , m_widgetRequest(widgetRequest)
    , m_services(std::move(services))
{
    if (!m_services || !m_services->transport || !m_services->defaults) {
        throw std::invalid_argument("RadioClient needs a transport and a store");
    }
}

RadioReading RadioClient::fetchReading(std::stop_token stop) const
{
    if (m_services->environment("POMIRADIO_DEMO") == "1") {
        return RadioReading::sample();
    }
    const Limits limits = m_widgetRequest ? widgetLimits : applicationLimits;

    std::expected<RadioTrack, FetchError> track = fetchTrack(limits.page, stop);
    if (!track) {
        std::string detail = detailText(track.error());
        if (std::optional<RadioReading> cached = cachedReading(detail)) {
            return std::move(*cached);
        }
        return unavailableReading(std::move(detail));
    }
    const RadioTime checkedAt = m_services->now();

    std::optional<Bytes> artwork;
    if (track->artworkURL) {
        const std::optional<RadioReading> previous = cachedReading(std::nullopt);
        const bool sameCover = previous && previous->track->artworkURL == track->artworkURL;
        if (sameCover && previous->artwork) {
            artwork = previous->artwork;
        } else {
            artwork = downloadArtwork(*m_services->transport, *track->artworkURL,
                                      m_services->settings.coverImageHost, limits.artwork, stop);
        }
    }

    // A run that was cancelled still answers, but an answer nobody waits for any more must not
    // replace what a newer run may already have stored.
    if (!stop.stop_requested()) {
        writeCache({.track = *track, .timestamp = checkedAt, .artwork = artwork});
    }
    RadioReading reading{.track = std::move(*track),
                         .checkedAt = checkedAt,
                         .status = RadioStatus::live,
                         .detail = std::nullopt,
                         .artwork = std::move(artwork)};
    // Beside the reading, not part of it: a history that cannot be written changes nothing here.
    if (m_services->history) {
        m_services->history->record(m_station, reading);
    }
    return reading;
}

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
        m_services->transport->get(request, std::move(stop));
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

    // Pages are read as UTF-8 whatever they declare; the parser refuses any other text.
    const std::string_view text(reinterpret_cast<const char*>(response->body.data()),
                                response->body.size());
    ParseResult track = RadioPageParser::parse(text, m_station, settings.coverImageHost);
    if (!track) {
        return std::unexpected(FetchError(track.error()));
    }
    return std::move(*track);
}

std::string_view RadioClient::cacheKey(RadioStation station)
{
    switch (station) {
    case RadioStation::jWave:
        // Older entries live under this key, so it keeps its station-less name.
        return "last-radio-track.v1";
    case RadioStation::tokyoFM:
        return "last-radio-track.tokyoFM.v1";
    case RadioStation::interFM:
        return "last-radio-track.interFM.v1";
    }
    return "last-radio-track.v1";
}

std::optional<RadioReading> RadioClient::cachedReading(std::optional<std::string> detail) const
{
    std::optional<Bytes> stored = m_services->defaults->data(cacheKey(m_station));
    if (!stored) {
        return std::nullopt;
    }
    std::optional<Cache> entry = Cache::decode(
        std::string_view(reinterpret_cast<const char*>(stored->data()), stored->size()));
    if (!entry) {
        return std::nullopt;
    }
    return RadioReading{std::move(entry->track), entry->timestamp, RadioStatus::lastKnown,
                        std::move(detail), std::move(entry->artwork)};
}

void RadioClient::writeCache(const Cache& entry) const
{
    std::optional<std::string> encoded = entry.encode();
    if (!encoded) {
        return;
    }
    // A refused write leaves the earlier entry, which is as good as any fallback.
    m_services->defaults->setData(cacheKey(m_station), Bytes(encoded->begin(), encoded->end()));
}
