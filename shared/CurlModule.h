// SPDX-License-Identifier: MIT
#pragma once

// libcurl and the two dozen libraries it brings (TLS, Kerberos, LDAP, SSH, IDN, …) live in a
// module that the transport loads for its first transfer, so that a program starts without
// them, and one that never fetches (a demo reading, a saved page, the history) never maps them.
// The module is built with the programs from the same sources, so both sides share the C++
// types that cross between them.

#include "CurlTransport.h"

#include <expected>
#include <stop_token>

using CurlGetFunction = void (*)(const CurlTransportOptions& options, const HttpRequest& request,
                                 std::stop_token stop,
                                 std::expected<HttpResponse, TransportError>& result);

inline constexpr const char* curlGetSymbol = "pomi_curl_get";
