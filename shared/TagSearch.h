// SPDX-License-Identifier: MIT
#pragma once

#include "HtmlText.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <unicode/unistr.h>

// Searches of UTF-8 page text for patterns whose every match is one tag, found without running
// the pattern over the whole page: a byte search finds the few places where a literal piece of
// the pattern (the token) occurs, and the pattern runs, with its own flags, only on the stretches
// of text that a match holding such a place can cover. Only those stretches are converted to
// UTF-16. The result is the pattern's first match over the whole text; the tests hold each search
// against the pattern run over the whole text.
namespace TagSearch {

struct ByteRange {
    std::size_t start = 0;
    std::size_t end = 0;

    bool operator==(const ByteRange&) const = default;
};

// Where a match can lie around a token.
enum class Shape {
    // "<", no ">" up to a quote, a run without quotes that holds the token, a quote, no ">" up to
    // the closing ">" (an attribute value with the token in it).
    quotedToken,
    // Starts with the token, no ">" up to the closing ">".
    leadingToken,
    // The token, "\s*" and ">": a closing tag, read without the pattern engine.
    closingTag,
};

// A literal piece that every match holds. Letters compare without case, and "k" and "s" also
// match the two characters that fold to them alone (KELVIN SIGN, LATIN SMALL LETTER LONG S). Its
// `key` and the first character after it are the two bytes looked for first: neither is "k" or
// "s", since those are found by their bytes, and the rarer the pair on a page, the less of the
// page is looked at twice. It holds no two letters that a single character folds to ("ss",
// "st", "ff", "fi", "fl"), and in the pattern's literal no such pair straddles its ends.
struct Token {
    std::string_view before; // letters and marks ahead of the key
    char key;
    std::string_view after;
};

constexpr bool comparesAsAscii(const Token& token)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    const auto foldsFromElsewhere = [&](char c) { return lower(c) == 'k' || lower(c) == 's'; };
    if (foldsFromElsewhere(token.key) || token.after.empty() ||
        foldsFromElsewhere(token.after.front())) {
        return false;
    }
    char whole[64] = {};
    std::size_t length = 0;
    for (char c : token.before) {
        whole[length++] = c;
    }
    whole[length++] = token.key;
    for (char c : token.after) {
        whole[length++] = c;
    }
    for (std::size_t at = 0; at + 1 < length; ++at) {
        const char first = lower(whole[at]);
        const char second = lower(whole[at + 1]);
        if ((first == 's' && (second == 's' || second == 't')) ||
            (first == 'f' && (second == 'f' || second == 'i' || second == 'l'))) {
            return false;
        }
    }
    return true;
}

// What the value of a tag's attribute must hold, in the patterns that the search reads itself.
enum class ValueShape {
    word,       // "[^'"]*\bLITERAL\b[^'"]*"
    classToken, // "[^'"]*(?<![\w-])LITERAL(?![\w-])[^'"]*"
    whole,      // "LITERAL"
    prefix,     // "LITERAL[^'"]+"
};

// A quoted-token pattern that reads, exactly, "<NAME\b[^>]*\bATTRIBUTE\s*=\s*['"]VALUE['"][^>]*>"
// ("<[a-z]" in place of "<NAME\b" when the name is empty), possibly all of it in group 1: the
// search then finds its matches itself, each piece read as the pattern engine would read it
// (case folding, "\b", "\w" and "\s" with their Unicode meanings), which costs a fraction of
// the engine's backtracking through every tag. The literal holds the token.
struct TagReading {
    std::string name;
    std::string attribute;
    std::string literal;
    ValueShape value = ValueShape::word;
    bool grouped = false;
};

// The reading of a pattern written in that form, or nothing.
std::optional<TagReading> readingOf(std::u16string_view pattern, uint32_t flags);

struct TagPattern {
    icu::UnicodeString pattern;
    uint32_t flags;
    Token token;
    Shape shape;
    // For a quoted token, the attribute whose value it stands in, when the pattern names one as
    // "\bNAME\s*=\s*['"]" right before the value: a mention of the token in a script or a JSON
    // blob, which no tag holds, is then passed over without running the pattern.
    std::string_view attribute = {};
    // Set for a pattern that the search reads without the engine; it then names an attribute.
    std::optional<TagReading> reading = {};
};

struct Match {
    ByteRange whole;
    // Group 1 when the pattern has one and it took part.
    std::optional<ByteRange> group;
};

using Result = std::expected<std::optional<Match>, HtmlText::SearchBrokeOff>;

// A quoted-token pattern with the attribute and the reading that its written form gives.
TagPattern tagPattern(std::u16string_view written, uint32_t flags, Token token);

// The first match of the pattern in `text` (well-formed UTF-8), at or after `from`. Its work is
// bounded by the length of `text` from `from` on. A pattern that does not compile finds nothing.
Result firstMatch(const TagPattern& pattern, std::string_view text, std::size_t from = 0);

// An element written as an opening tag, any text, and the nearest closing tag after it: the
// pattern `open` followed by "(.*?)" and `close`, run in extraction mode. The content is the text
// between the two tags; nothing when either tag is absent.
struct ElementPattern {
    icu::UnicodeString whole;
    TagPattern open;
    TagPattern close;
};

std::expected<std::optional<ByteRange>, HtmlText::SearchBrokeOff>
firstElement(const ElementPattern& pattern, std::string_view text);

// An extraction-mode element pattern as written, "<name\b[^>]*\bclass\s*=\s*['"][^'"]*…TOKEN…>
// (.*?)</name\s*>", cut at its "(.*?)": the token is one that the class value holds, the closing
// token the start of the closing tag.
ElementPattern element(std::u16string_view written, Token openingToken, Token closingToken,
                       Shape openingShape = Shape::quotedToken);

// "(?s)<!--.*?-->" removed from UTF-8 text.
std::string withoutComments(std::string_view text);
// Nothing but White_Space code points (in well-formed UTF-8).
bool isBlank(std::string_view text);
icu::UnicodeString utf16(std::string_view text, ByteRange range);
// The length in bytes of the first `count` user-perceived characters of the text (all of it when
// it has fewer).
std::size_t leadingCharactersLength(std::string_view text, std::size_t count);

} // namespace TagSearch
