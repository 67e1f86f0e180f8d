// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/unistr.h>

// Slow, plain versions of what the text layer does, for the fuzzers to hold it against. They
// work on code points one at a time, with no shortcut for ASCII and nothing cached; only the
// grapheme cluster boundaries come from ICU, whose rules they are.
namespace TextReference {

// Well-formed UTF-8, byte by byte after the Unicode standard's table of valid sequences.
bool isValidUtf8(std::string_view bytes);
// The code points of well-formed UTF-8.
std::u32string decodeUtf8(std::string_view bytes);
std::string encodeUtf8(std::u32string_view text);

std::u32string fromUnicodeString(const icu::UnicodeString& text);
icu::UnicodeString toUnicodeString(std::u32string_view text);
std::u16string utf16(const icu::UnicodeString& text);

bool isWhitespace(char32_t c);
std::vector<std::u32string> graphemes(std::u32string_view text);

std::u32string trimmed(std::u32string_view text);
std::u32string removingComments(std::u32string_view text);
std::u32string removingTags(std::u32string_view text);
std::u32string decodingReferences(std::u32string_view text);
std::u32string collapsingWhitespace(std::u32string_view text);
std::u32string plainText(std::u32string_view html);
bool isTrackField(std::u32string_view text);

// Every non-overlapping occurrence, left to right, replaced.
std::u16string replacingAll(std::u16string_view text, std::u16string_view needle,
                            std::u16string_view replacement);
std::optional<std::size_t> firstOccurrence(std::u16string_view text, std::u16string_view needle);

} // namespace TextReference
