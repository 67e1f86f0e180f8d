#include "ProgramContract.h"

#include "ParsedURL.h"

namespace {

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

int hexValue(char digit)
{
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'a' && digit <= 'f') {
        return digit - 'a' + 10;
    }
    if (digit >= 'A' && digit <= 'F') {
        return digit - 'A' + 10;
    }
    return -1;
}

// A "%" without two hexadecimal digits after it stays as it is.
std::string percentDecoded(std::string_view text)
{
    std::string decoded;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] == '%' && index + 2 < text.size() && hexValue(text[index + 1]) >= 0 &&
            hexValue(text[index + 2]) >= 0) {
            decoded +=
                static_cast<char>(hexValue(text[index + 1]) * 16 + hexValue(text[index + 2]));
            index += 2;
        } else {
            decoded += text[index];
        }
    }
    return decoded;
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
    std::string_view path = rawPath(url);
    while (path.size() > 1 && path.ends_with('/')) {
        path.remove_suffix(1);
    }
    return RadioStations::fromRawValue(percentDecoded(path.substr(path.rfind('/') + 1)));
}
