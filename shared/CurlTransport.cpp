// SPDX-License-Identifier: MIT
#include "CurlModule.h"
#include "LoadableModule.h"
#include "TextBlanks.h"

#include <vector>

#include <curl/curl.h>

namespace {

// Cuts at each comma, trims the pieces and drops empty ones, so "a:1:b:2, ,c:3:d:4" gives two
// entries.
std::vector<std::string> splitEntries(std::string_view text)
{
    std::vector<std::string> entries;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view entry = withoutBlanks(text.substr(0, comma));
        // With no comma left, the entry above took the whole rest, so the text is emptied to end
        // the loop.
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        if (!entry.empty()) {
            entries.emplace_back(entry);
        }
    }
    return entries;
}

// Loaded once, for the life of the process; null when it cannot be.
CurlGetFunction curlGet()
{
    // A failed load is kept as well: later calls get null without another try.
    static const CurlGetFunction get = [] {
        std::string why;
        // The cast checks nothing; the signature is held to this type where pomi_curl_get is
        // defined.
        return reinterpret_cast<CurlGetFunction>(
            loadModuleSymbol("pomi-curl-transport.so", curlGetSymbol, why));
    }();
    return get;
}

} // namespace

CurlTransportOptions CurlTransportOptions::fromEnvironment(const Environment& environment)
{
    CurlTransportOptions options;
    // A variable set to nothing counts as unset, which leaves the system's certificates in use.
    if (std::optional<std::string> caFile = environment("POMIRADIO_CA_FILE");
        caFile && !caFile->empty()) {
        options.caFile = std::move(*caFile);
    }
    if (std::optional<std::string> connectTo = environment("POMIRADIO_CONNECT_TO")) {
        options.connectTo = splitEntries(*connectTo);
    }
    return options;
}

CurlTransport::CurlTransport(CurlTransportOptions options)
    : m_options(std::move(options))
{
}

std::expected<HttpResponse, TransportError> CurlTransport::get(const HttpRequest& request,
                                                               std::stop_token stop)
{
    const CurlGetFunction transfer = curlGet();
    if (transfer == nullptr) {
        // The empty description makes detailText show its fallback text.
        return std::unexpected(TransportError{CURLE_FAILED_INIT, ""});
    }
    // Starts as an empty response, which the module's entry overwrites through the reference.
    std::expected<HttpResponse, TransportError> result;
    transfer(m_options, request, std::move(stop), result);
    return result;
}
