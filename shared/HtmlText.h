#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <unicode/unistr.h>

// The text layer of page parsing: ICU regular expressions over the raw page text, and the
// conversion of HTML fragments into plain text. Positions are UTF-16 indices into the text that
// was searched. Characters are counted as user-perceived characters (grapheme clusters).
//
// Every match runs under a work bound far above what a real page needs. A match that exceeds it
// counts as no match (and the operations that rewrite text give nothing), so a hostile or broken
// page fails to parse instead of keeping a refresh busy for hours. firstMatchRange alone reports
// such a search apart, since its callers may take "no match" as an answer of its own.
namespace HtmlText {

inline constexpr int32_t maxTrackFieldLength = 220;

struct Range {
    int32_t start = 0;
    int32_t end = 0;

    bool operator==(const Range&) const = default;
};

// Extraction mode: case-insensitive, "." matches line terminators. Group 1 of the leftmost
// match, or nothing when the pattern does not compile, nothing matches, or group 1 took no part.
std::optional<icu::UnicodeString> firstCapture(const icu::UnicodeString& pattern,
                                               const icu::UnicodeString& text);

// Plain substring search.
std::optional<Range> firstOccurrence(const icu::UnicodeString& needle,
                                     const icu::UnicodeString& text);

struct SearchBrokeOff {};

// Plain mode (no options; inline flags only) for the three operations below.
std::expected<std::optional<Range>, SearchBrokeOff>
firstMatchRange(const icu::UnicodeString& pattern, const icu::UnicodeString& text);
bool matchesPattern(const icu::UnicodeString& pattern, const icu::UnicodeString& text);

// The work bound of one search, shared by a series of searches whose number the page decides:
// together they do no more work than a single search may, and each costs at least one unit.
struct WorkBudget {
    WorkBudget();
    int32_t unitsLeft;
};

// firstMatchRange drawing on a shared budget; it breaks off once the budget is spent.
std::expected<std::optional<Range>, SearchBrokeOff>
firstMatchRange(const icu::UnicodeString& pattern, const icu::UnicodeString& text,
                WorkBudget& budget);
// Every non-overlapping match, left to right, replaced by the replacement text taken literally.
// Nothing when the matching ran over its work bound.
std::optional<icu::UnicodeString> replacingMatches(const icu::UnicodeString& pattern,
                                                   const icu::UnicodeString& text,
                                                   const icu::UnicodeString& replacement);

// Deletes every "<!--" … nearest "-->", across lines.
std::optional<icu::UnicodeString> removingComments(const icu::UnicodeString& text);
// Tags removed, character references decoded once, whitespace collapsed to single spaces.
std::optional<icu::UnicodeString> plainText(const icu::UnicodeString& html);
// Without White_Space code points at either end.
icu::UnicodeString trimmed(const icu::UnicodeString& text);
// Not empty and at most maxTrackFieldLength characters.
bool isTrackField(const icu::UnicodeString& text);

int32_t characterCount(const icu::UnicodeString& text);
// The first `count` characters of the text (all of it when it is shorter).
icu::UnicodeString leadingCharacters(const icu::UnicodeString& text, int32_t count);

// Strict UTF-8: false for any byte sequence that is not well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);
icu::UnicodeString fromUtf8(std::string_view utf8);
std::string toUtf8(const icu::UnicodeString& text);

} // namespace HtmlText
