// SPDX-License-Identifier: MIT
// The cover-URL rule: an accepted text is exactly "https://" + host + a path that reads, with
// its percent escapes decoded, "/image/" and 40 hexadecimal digits; and that form, written
// plainly, is always accepted. The first byte picks the cover host.

#include "ArtworkURL.h"
#include "FuzzCheck.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 5> hosts{
    "cdn.j-wave.co.jp", "covers.test", "[::1]", "127.0.0.1", "x",
};

std::optional<int> hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return std::nullopt;
}

// The path with every "%XX" replaced by its byte; nothing for a "%" without two hex digits.
std::optional<std::string> percentDecoded(std::string_view path)
{
    std::string decoded;
    for (std::size_t at = 0; at < path.size(); ++at) {
        if (path[at] != '%') {
            decoded += path[at];
            continue;
        }
        if (at + 2 >= path.size()) {
            return std::nullopt;
        }
        const std::optional<int> high = hexValue(path[at + 1]);
        const std::optional<int> low = hexValue(path[at + 2]);
        if (!high || !low) {
            return std::nullopt;
        }
        decoded += static_cast<char>(*high * 16 + *low);
        at += 2;
    }
    return decoded;
}

bool isImagePath(std::string_view path)
{
    constexpr std::string_view prefix = "/image/";
    if (!path.starts_with(prefix) || path.size() != prefix.size() + 40) {
        return false;
    }
    for (char c : path.substr(prefix.size())) {
        if (!hexValue(c)) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return -1;
    }
    const std::string_view host = hosts[data[0] % hosts.size()];
    const std::string_view url(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string origin = "https://" + std::string(host);

    const bool written = url.starts_with(origin) && isImagePath(url.substr(origin.size()));
    const bool accepted = isAcceptedArtworkURL(url, host);
    if (written) {
        FUZZ_CHECK(accepted);
    }
    if (accepted) {
        FUZZ_CHECK(url.starts_with(origin));
        const std::optional<std::string> path = percentDecoded(url.substr(origin.size()));
        FUZZ_CHECK(path && isImagePath(*path));
    }
    return 0;
}
