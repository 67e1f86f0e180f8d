// SPDX-License-Identifier: MIT
#pragma once

#include "TagSearch.h"

#include <cstddef>
#include <string_view>

// How the tag searches read UTF-8 page text byte by byte: tokens compared without case, byte
// pairs found many at a time, white space and attribute names read backwards from a quote.
namespace TagSearch::text {

inline constexpr std::size_t npos = std::string_view::npos;
inline constexpr std::string_view kelvinSign = "\xE2\x84\xAA";
inline constexpr std::string_view longS = "\xC5\xBF";

bool isAsciiLetter(char c);
char asciiLower(char c);
bool isQuote(char c);
// The length of the text that a token character matches without case at `at`, or that ends at
// `end`; 0 when it does not.
std::size_t forwardLength(std::string_view text, std::size_t at, char wanted);
std::size_t backwardLength(std::string_view text, std::size_t end, char wanted);
// Where the token whose key is at `key` ends and starts, or npos when the text there is not it.
std::size_t tokenEnd(const Token& token, std::string_view text, std::size_t key);
std::size_t tokenStart(const Token& token, std::string_view text, std::size_t key);
// The last `wanted` in [from, end), or npos.
std::size_t findLastByte(std::string_view text, char wanted, std::size_t from, std::size_t end);
// The first position in [from, limit) where `first` is followed by `second`, letters in either
// case; npos when there is none.
std::size_t findPair(std::string_view text, std::size_t from, std::size_t limit, char first,
                     char second);
// The start of the run of "\s" characters that ends at `end`, and the end of the one that
// starts at `start`.
std::size_t spacesStart(std::string_view text, std::size_t end);
std::size_t spacesEnd(std::string_view text, std::size_t start);
// Whether the quote at `quote` can open the value of the attribute: "NAME\s*=\s*" before it.
bool opensValueOf(std::string_view text, std::size_t quote, std::string_view attribute);

// The first match of a pattern that has a reading, at or after `from` (TagReading.cpp).
Result readTag(const TagPattern& pattern, std::string_view text, std::size_t from);

} // namespace TagSearch::text
