// SPDX-License-Identifier: MIT
#include "ProgramContract.h"

#include "ParsedURL.h"

namespace {

// Builds station links and reads them back. stationFromLink lets parseURL judge the whole text and
// supply scheme and host, then takes the station from the raw path.
constexpr std::string_view linkScheme = "pomionair";
constexpr std::string_view linkHost = "station";

// The path as written: an escaped "/" stays inside the component it belongs to.
std::string_view rawPath(std::string_view url)
{
    url = url.substr(0, url.find_first_of("?#"));
    const std::size_t authority = url.find("//");
    if (authority == std::string_view::npos) {
        return {};
    }
    const std::size_t slash = url.find('/', authority + 2);
    return slash == std::string_view::npos ? std::string_view() : url.substr(slash);
}

} // namespace

std::string stationLink(RadioStation station)
{
    return std::string(linkScheme) + "://" + std::string(linkHost) + "/" +
           std::string(rawValue(station));
}

std::optional<RadioStation> stationFromLink(std::string_view url)
{
    const std::optional<ParsedURL> parsed = parseURL(url);
    if (!parsed || parsed->scheme != linkScheme || parsed->host != linkHost) {
        return std::nullopt;
    }
    // parsed->path is already decoded, so splitting it would cut at an escaped "/": "/a%2Fb" must
    // give "a/b", not "b".
    std::string_view path = rawPath(url);
    while (path.size() > 1 && path.ends_with('/')) {
        path.remove_suffix(1);
    }
    // With an empty path rfind gives npos, and npos + 1 wraps to 0, so the component is empty.
    return RadioStations::fromRawValue(percentDecoded(path.substr(path.rfind('/') + 1)));
}
