// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <unicode/brkiter.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

// The text layer of page parsing: ICU regular expressions over the raw page text, and the
// conversion of HTML fragments into plain text. Positions are UTF-16 indices into the text that
// was searched. Characters are counted as user-perceived characters (grapheme clusters).
//
// Every match runs under a work bound that grows with the length of the text searched: far above
// what linear work on any page needs, far below what a pattern that runs away (tries a quadratic
// number of ways) would spend. A match that exceeds it counts as no match (and the operations
// that rewrite text give nothing), so a hostile or broken page fails to parse instead of keeping
// a refresh busy for hours. firstMatchRange alone reports such a search apart, since its callers
// may take "no match" as an answer of its own.
namespace HtmlText {

inline constexpr int32_t maxTrackFieldLength = 220;

inline constexpr uint32_t extractionFlags = UREGEX_CASE_INSENSITIVE | UREGEX_DOTALL;
inline constexpr uint32_t plainFlags = 0;

// The engine's work bound for one search over `length` code units, in its units of 10,000 steps.
int32_t workUnits(std::size_t length);

enum class Compiled { yes, doesNotCompile, outOfMemory };

struct CompiledPattern {
    std::shared_ptr<const icu::RegexPattern> pattern; // null unless compiled
    Compiled outcome;
};

// Compiled once per process and shared; a compile that ran out of memory is tried again later.
CompiledPattern compiledPattern(const icu::UnicodeString& pattern, uint32_t flags);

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

// The work bound of one search over `length` code units, shared by a series of tries whose
// number the page decides: together they do no more work than that search may, and each costs
// at least the length it is given.
struct WorkBudget {
    explicit WorkBudget(std::size_t length = 0);
    int64_t stepsLeft;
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

// Steps through the user-perceived characters of one text. Each instance owns its iterator
// (taken from a per-thread pool of idle ones and given back at the end), so instances may be
// alive together, nested or interleaved.
class CharacterSteps {
public:
    explicit CharacterSteps(const icu::UnicodeString& text);
    ~CharacterSteps();
    CharacterSteps(const CharacterSteps&) = delete;
    CharacterSteps& operator=(const CharacterSteps&) = delete;

    // The end of the character that starts at `position`, a character boundary before the end.
    int32_t next(int32_t position);

private:
    const icu::UnicodeString& m_text;
    std::unique_ptr<icu::BreakIterator> m_iterator; // taken on first need
    bool m_bound = false;
};

int32_t characterCount(const icu::UnicodeString& text);
// The first `count` characters of the text (all of it when it is shorter).
icu::UnicodeString leadingCharacters(const icu::UnicodeString& text, int32_t count);

// Strict UTF-8: false for any byte sequence that is not well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);
icu::UnicodeString fromUtf8(std::string_view utf8);
std::string toUtf8(const icu::UnicodeString& text);

} // namespace HtmlText
