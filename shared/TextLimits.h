// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A text longer than the limit, counted in characters as a person sees them (grapheme clusters),
// as its first `limit` characters followed by "…"; a shorter or equal one as it is.
std::string truncatedText(std::string_view utf8, std::int32_t limit);
