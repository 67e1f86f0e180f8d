// SPDX-License-Identifier: MIT
#pragma once

#include "Environment.h"
#include "HttpTransport.h"

#include <optional>
#include <string>
#include <vector>

struct CurlTransportOptions {
    // A PEM bundle trusted instead of the system's (POMIRADIO_CA_FILE).
    std::optional<std::string> caFile;
    // "HOST:PORT:CONNECT_HOST:CONNECT_PORT" entries as curl's --connect-to
    // (POMIRADIO_CONNECT_TO, comma-separated): the URL, Host and SNI stay, only the TCP
    // connection goes elsewhere.
    std::vector<std::string> connectTo;

    static CurlTransportOptions fromEnvironment(const Environment& environment);
};

// HTTPS through libcurl, one easy handle and one connection per call, discarded after it. The
// trusted certificates are kept once per process for each CA setting, so a CA file that changes
// while the process runs is not read again; the system's are looked up in its hashed folder as
// they are needed.
class CurlTransport final : public HttpTransport {
public:
    explicit CurlTransport(CurlTransportOptions options = {});

    std::expected<HttpResponse, TransportError> get(const HttpRequest& request,
                                                    std::stop_token stop) override;

private:
    CurlTransportOptions m_options;
};
