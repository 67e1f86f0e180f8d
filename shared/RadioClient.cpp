#include "RadioClient.h"

#include "ArtworkDownload.h"

namespace {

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

RadioClient::RadioClient(RadioStation station, bool widgetRequest, const RadioServices& services)
    : m_station(station)
    , m_widgetRequest(widgetRequest)
    , m_services(&services)
{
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
            artwork = downloadArtwork(m_services->transport, *track->artworkURL,
                                      m_services->settings.coverImageHost, limits.artwork, stop);
        }
    }

    // A run that was cancelled still answers, but an answer nobody waits for any more must not
    // replace what a newer run may already have stored.
    if (!stop.stop_requested()) {
        writeCache({.track = *track, .timestamp = checkedAt, .artwork = artwork});
    }
    return {.track = std::move(*track),
            .checkedAt = checkedAt,
            .status = RadioStatus::live,
            .detail = std::nullopt,
            .artwork = std::move(artwork)};
}
