#include "SongSearch.h"

#include <memory>

#include <curl/curl.h>

std::string songSearchURL(const SongSearchService& service, std::string_view title,
                          std::string_view artist)
{
    std::string query(title);
    if (!artist.empty()) {
        query += ' ';
        query += artist;
    }
    // curl escapes every byte but the unreserved ones, and needs no handle for it.
    const std::unique_ptr<char, decltype(&curl_free)> escaped(
        curl_easy_escape(nullptr, query.data(), static_cast<int>(query.size())), &curl_free);
    if (!escaped) {
        return std::string(service.queryPrefix);
    }
    return std::string(service.queryPrefix) + escaped.get();
}
