// SPDX-License-Identifier: MIT
#pragma once

#include "Bytes.h"
#include "HttpTransport.h"

#include <optional>
#include <stop_token>
#include <string_view>

// Fetches an accepted cover URL and returns its thumbnail (makeCoverThumbnail). Best effort:
// every problem (URL refused, transport error, status other than 200, a redirect, a non-image
// MIME type, a body over 2,000,000 bytes, undecodable data or data too costly to decode) gives
// nothing. limitSeconds is the whole-transfer limit; the idle limit is the smaller of it and 4
// seconds.
std::optional<Bytes> downloadArtwork(HttpTransport& transport, std::string_view url,
                                     std::string_view coverImageHost, double limitSeconds,
                                     std::stop_token stop);
