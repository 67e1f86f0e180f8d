// SPDX-License-Identifier: MIT
#include "TagText.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace TagSearch::text {

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isQuote(char c)
{
    return c == '\'' || c == '"';
}

// The length of the text at `at` that the token character `wanted` matches without case, or 0.
std::size_t forwardLength(std::string_view text, std::size_t at, char wanted)
{
    if (at >= text.size()) {
        return 0;
    }
    if (!isAsciiLetter(wanted)) {
        return text[at] == wanted ? 1 : 0;
    }
    const char lower = asciiLower(wanted);
    if (asciiLower(text[at]) == lower) {
        return 1;
    }
    const std::string_view rest = text.substr(at);
    if (lower == 'k' && rest.starts_with(kelvinSign)) {
        return kelvinSign.size();
    }
    if (lower == 's' && rest.starts_with(longS)) {
        return longS.size();
    }
    return 0;
}

// The same for the text that ends at `end`.
std::size_t backwardLength(std::string_view text, std::size_t end, char wanted)
{
    if (end == 0) {
        return 0;
    }
    if (!isAsciiLetter(wanted)) {
        return text[end - 1] == wanted ? 1 : 0;
    }
    const char lower = asciiLower(wanted);
    if (asciiLower(text[end - 1]) == lower) {
        return 1;
    }
    const std::string_view before = text.substr(0, end);
    if (lower == 'k' && before.ends_with(kelvinSign)) {
        return kelvinSign.size();
    }
    if (lower == 's' && before.ends_with(longS)) {
        return longS.size();
    }
    return 0;
}

// Where the token whose key is at `key` starts, or npos when the text there is not the token.
// Where the token whose key is at `key` ends, or npos when the text after the key is not the
// token's.
std::size_t tokenEnd(const Token& token, std::string_view text, std::size_t key)
{
    std::size_t at = key + 1;
    for (char wanted : token.after) {
        const std::size_t length = forwardLength(text, at, wanted);
        if (length == 0) {
            return npos;
        }
        at += length;
    }
    return at;
}

std::size_t tokenStart(const Token& token, std::string_view text, std::size_t key)
{
    if (tokenEnd(token, text, key) == npos) {
        return npos;
    }
    std::size_t start = key;
    for (auto wanted = token.before.rbegin(); wanted != token.before.rend(); ++wanted) {
        const std::size_t length = backwardLength(text, start, *wanted);
        if (length == 0) {
            return npos;
        }
        start -= length;
    }
    return start;
}

// The last `wanted` in [from, end), or npos.
std::size_t findLastByte(std::string_view text, char wanted, std::size_t from, std::size_t end)
{
    if (from >= end) {
        return npos;
    }
    const void* found = memrchr(text.data() + from, wanted, end - from);
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : npos;
}

namespace {

// The bytes a pair search compares: letters with their case bit set on both sides.
struct PairBytes {
    char firstFold;
    char secondFold;
    char first;
    char second;

    PairBytes(char a, char b)
        : firstFold(isAsciiLetter(a) ? 0x20 : 0)
        , secondFold(isAsciiLetter(b) ? 0x20 : 0)
        , first(static_cast<char>(a | firstFold))
        , second(static_cast<char>(b | secondFold))
    {
    }

    bool at(std::string_view text, std::size_t position) const
    {
        return (text[position] | firstFold) == first && (text[position + 1] | secondFold) == second;
    }
};

#if defined(__x86_64__)
// 32 bytes at a time where the processor has AVX2; `at` is where it stopped looking.
__attribute__((target("avx2"))) std::size_t findPairWide(std::string_view text, std::size_t& at,
                                                         std::size_t end, const PairBytes& pair)
{
    const __m256i firstMask = _mm256_set1_epi8(pair.firstFold);
    const __m256i secondMask = _mm256_set1_epi8(pair.secondFold);
    const __m256i firstBytes = _mm256_set1_epi8(pair.first);
    const __m256i secondBytes = _mm256_set1_epi8(pair.second);
    // Both loads stay inside the text: the second reads up to at + 32, and end < text.size().
    for (; at + 32 <= end; at += 32) {
        const auto* bytes = reinterpret_cast<const __m256i*>(text.data() + at);
        const auto* next = reinterpret_cast<const __m256i*>(text.data() + at + 1);
        const __m256i firsts =
            _mm256_cmpeq_epi8(_mm256_or_si256(_mm256_loadu_si256(bytes), firstMask), firstBytes);
        const __m256i seconds =
            _mm256_cmpeq_epi8(_mm256_or_si256(_mm256_loadu_si256(next), secondMask), secondBytes);
        if (const auto found =
                static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(firsts, seconds)));
            found != 0) {
            return at + static_cast<std::size_t>(__builtin_ctz(found));
        }
    }
    return npos;
}

const bool hasAvx2 = [] {
    // Set up here, since this may run before the library's own constructor has.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

} // namespace

// The first position in [from, limit) where `first` is followed by `second`, letters in either
// case; npos when there is none. Most of a page is looked at 16 or 32 bytes at a time.
std::size_t findPair(std::string_view text, std::size_t from, std::size_t limit, char first,
                     char second)
{
    const std::size_t end = std::min(limit, text.size() == 0 ? 0 : text.size() - 1);
    const PairBytes pair(first, second);
    std::size_t at = from;
#if defined(__x86_64__)
    if (hasAvx2) {
        if (const std::size_t found = findPairWide(text, at, end, pair); found != npos) {
            return found;
        }
    }
#endif
#if defined(__SSE2__)
    const __m128i firstMask = _mm_set1_epi8(pair.firstFold);
    const __m128i secondMask = _mm_set1_epi8(pair.secondFold);
    const __m128i firstBytes = _mm_set1_epi8(pair.first);
    const __m128i secondBytes = _mm_set1_epi8(pair.second);
    for (; at + 16 <= end; at += 16) {
        const auto* bytes = reinterpret_cast<const __m128i*>(text.data() + at);
        const auto* next = reinterpret_cast<const __m128i*>(text.data() + at + 1);
        const __m128i firsts =
            _mm_cmpeq_epi8(_mm_or_si128(_mm_loadu_si128(bytes), firstMask), firstBytes);
        const __m128i seconds =
            _mm_cmpeq_epi8(_mm_or_si128(_mm_loadu_si128(next), secondMask), secondBytes);
        if (const int found = _mm_movemask_epi8(_mm_and_si128(firsts, seconds)); found != 0) {
            return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(found)));
        }
    }
#endif
    for (; at < end; ++at) {
        if (pair.at(text, at)) {
            return at;
        }
    }
    return npos;
}

namespace {

// The separators (general category Z) beyond the ASCII space.
constexpr std::string_view separators[] = {
    "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
    "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000",
};

bool isSpaceByte(char c)
{
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

} // namespace

// The start of the run of "\s" characters (tab, line feed, form feed, carriage return and the
// separators) that ends at `end`.
std::size_t spacesStart(std::string_view text, std::size_t end)
{
    for (;;) {
        if (end > 0 && isSpaceByte(text[end - 1])) {
            --end;
            continue;
        }
        const std::string_view before = text.substr(0, end);
        const auto separator =
            std::find_if(std::begin(separators), std::end(separators),
                         [&](std::string_view s) { return before.ends_with(s); });
        if (separator == std::end(separators)) {
            return end;
        }
        end -= separator->size();
    }
}

// The end of the run of "\\s" characters that starts at `start`.
std::size_t spacesEnd(std::string_view text, std::size_t start)
{
    for (;;) {
        if (start < text.size() && isSpaceByte(text[start])) {
            ++start;
            continue;
        }
        const std::string_view rest = text.substr(start);
        const auto separator =
            std::find_if(std::begin(separators), std::end(separators),
                         [&](std::string_view s) { return rest.starts_with(s); });
        if (separator == std::end(separators)) {
            return start;
        }
        start += separator->size();
    }
}

// Whether the text that ends at `end` is `name` without case: a letter may also be one of the
namespace {

// characters that fold to it, and "ss" a sharp s.
bool endsWithName(std::string_view text, std::size_t end, std::string_view name)
{
    while (!name.empty()) {
        const std::string_view before = text.substr(0, end);
        if (name.ends_with("ss") && (before.ends_with("\u00DF") || before.ends_with("\u1E9E"))) {
            end -= before.ends_with("\u00DF") ? 2 : 3;
            name.remove_suffix(2);
            continue;
        }
        const std::size_t length = backwardLength(text, end, name.back());
        if (length == 0) {
            return false;
        }
        end -= length;
        name.remove_suffix(1);
    }
    return true;
}

} // namespace

// Whether the quote at `quote` can open the value of the attribute: "NAME\s*=\s*" before it.
bool opensValueOf(std::string_view text, std::size_t quote, std::string_view attribute)
{
    if (attribute.empty()) {
        return true;
    }
    const std::size_t equals = spacesStart(text, quote);
    if (equals == 0 || text[equals - 1] != '=') {
        return false;
    }
    return endsWithName(text, spacesStart(text, equals - 1), attribute);
}

} // namespace TagSearch::text
