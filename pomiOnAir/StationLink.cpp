/*
 * Turns a pomionair link into a station by looking up the last segment of its path.
 */
#include "StationLink.h"

#include "ParsedURL.h"

std::optional<RadioStation> stationFromLink(std::string_view url)
{
    const std::optional<ParsedURL> parsed = parseURL(url);
    if (!parsed || parsed->scheme != "pomionair" || parsed->host != "station") {
        return std::nullopt;
    }
    std::string_view path = parsed->path;
    // Trailing slashes go first, so "/a/b/" yields "b" and not an empty segment.
    while (path.size() > 1 && path.ends_with('/')) {
        path.remove_suffix(1);
    }
    const std::size_t slash = path.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return RadioStations::fromRawValue(last);
}
