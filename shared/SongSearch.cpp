// SPDX-License-Identifier: MIT
#include "SongSearch.h"

#include <uriparser/Uri.h>

std::string songSearchURL(const SongSearchService& service, std::string_view title,
                          std::string_view artist)
{
    std::string query(title);
    if (!artist.empty()) {
        query += ' ';
        query += artist;
    }
    // Every byte but the unreserved ones is percent-encoded, a space as "%20". An escape takes at
    // most three bytes for one.
    std::string escaped(query.size() * 3 + 1, '\0');
    const char* end = uriEscapeExA(query.data(), query.data() + query.size(), escaped.data(),
                                   URI_FALSE, URI_FALSE);
    escaped.resize(static_cast<std::size_t>(end - escaped.data()));
    return std::string(service.queryPrefix) + escaped;
}
