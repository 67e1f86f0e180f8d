// SPDX-License-Identifier: MIT
#include "ArtworkDownload.h"

#include "ArtworkURL.h"
#include "CoverThumbnail.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <utility>

namespace {

constexpr long acceptedStatus = 200;
constexpr std::size_t maxCoverBytes = 2'000'000;
constexpr double maxIdleSeconds = 4.0;

HttpRequest coverRequest(std::string_view url, double limitSeconds)
{
    return {.url = std::string(url),
            .idleTimeout = transferLimit(std::min(limitSeconds, maxIdleSeconds)),
            .totalTimeout = transferLimit(limitSeconds),
            .maxBodyBytes = maxCoverBytes};
}

bool isAcceptableAnswer(const HttpResponse& response, std::string_view requestedURL)
{
    if (response.status != acceptedStatus) {
        return false;
    }
    // A redirect is refused wherever it leads, even to another accepted cover URL: the page
    // named this exact image.
    if (response.finalURL.empty() || response.finalURL != requestedURL) {
        return false;
    }
    if (!response.mimeType.starts_with("image/")) {
        return false;
    }
    // The transport enforces the same bound while receiving; this keeps it when it does not.
    return response.body.size() <= maxCoverBytes;
}

} // namespace

std::optional<Bytes> downloadArtwork(HttpTransport& transport, std::string_view url,
                                     std::string_view coverImageHost, double limitSeconds,
                                     std::stop_token stop)
{
    if (!isAcceptedArtworkURL(url, coverImageHost)) {
        return std::nullopt;
    }
    const std::expected<HttpResponse, TransportError> response =
        transport.get(coverRequest(url, limitSeconds), std::move(stop));
    if (!response || !isAcceptableAnswer(*response, url)) {
        return std::nullopt;
    }
    return makeCoverThumbnail(response->body);
}
