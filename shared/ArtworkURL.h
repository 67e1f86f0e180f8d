// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

// The only cover URLs the system accepts: https on the cover-image host itself, no port, no
// user, query or fragment, and the path "/image/" followed by 40 hexadecimal digits.
bool isAcceptedArtworkURL(std::string_view url, std::string_view coverImageHost);
