// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <string>
#include <string_view>

// A music service whose search page takes a song's title and artist. Adding a service is one
// row of songSearchServices.
struct SongSearchService {
    // As the menu shows it.
    std::string_view name;
    // The search page's address up to the query, which follows it percent-encoded.
    std::string_view queryPrefix;
};

inline constexpr std::array songSearchServices{
    SongSearchService{"YouTube Music", "https://music.youtube.com/search?q="},
    SongSearchService{"Spotify", "https://open.spotify.com/search/"},
    SongSearchService{"Apple Music", "https://music.apple.com/search?term="},
};

// The service's search page for "TITLE ARTIST". Everything but RFC 3986's unreserved characters
// is percent-encoded as UTF-8, a space as %20, so that "&", "#", "+" and "/" in a title stay part
// of the query, in a query string and in a path alike.
std::string songSearchURL(const SongSearchService& service, std::string_view title,
                          std::string_view artist);
