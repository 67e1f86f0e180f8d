#include "TagSearch.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

namespace TagSearch {

namespace {

constexpr std::size_t npos = std::string_view::npos;
constexpr int64_t stepsPerWorkUnit = 10'000;

constexpr std::string_view kelvinSign = "\xE2\x84\xAA";
constexpr std::string_view longS = "\xC5\xBF";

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

// The separators (general category Z) beyond the ASCII space.
constexpr std::string_view separators[] = {
    "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
    "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000",
};

bool isSpaceByte(char c)
{
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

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

// ---- Tags read without the pattern engine ----

// The characters whose full case folding is all ASCII letters, with what they fold to.
struct Folding {
    std::string_view character;
    std::string_view folded;
};

constexpr Folding asciiFoldings[] = {
    {"\u212A", "k"},   {"\u017F", "s"},  {"\u00DF", "ss"}, {"\u1E9E", "ss"},
    {"\uFB00", "ff"},  {"\uFB01", "fi"}, {"\uFB02", "fl"}, {"\uFB03", "ffi"},
    {"\uFB04", "ffl"}, {"\uFB05", "st"}, {"\uFB06", "st"},
};

bool sameWithoutCase(std::string_view text, std::string_view literal)
{
    return text.size() == literal.size() &&
           std::equal(text.begin(), text.end(), literal.begin(),
                      [](char a, char b) { return asciiLower(a) == asciiLower(b); });
}

// The end of the ASCII `literal` read from `at` as a case-insensitive match reads it, or npos.
std::size_t literalEnd(std::string_view text, std::size_t at, std::string_view literal)
{
    while (!literal.empty()) {
        if (at >= text.size()) {
            return npos;
        }
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            if (asciiLower(text[at]) != asciiLower(literal.front())) {
                return npos;
            }
            ++at;
            literal.remove_prefix(1);
            continue;
        }
        const std::string_view rest = text.substr(at);
        const auto folding =
            std::find_if(std::begin(asciiFoldings), std::end(asciiFoldings),
                         [&](const Folding& f) { return rest.starts_with(f.character); });
        if (folding == std::end(asciiFoldings) ||
            !sameWithoutCase(literal.substr(0, folding->folded.size()), folding->folded)) {
            return npos;
        }
        at += folding->character.size();
        literal.remove_prefix(folding->folded.size());
    }
    return at;
}

// The start of the ASCII `literal` read so that it ends at `end`, not before `floor`, or npos.
std::size_t literalStart(std::string_view text, std::size_t end, std::string_view literal,
                         std::size_t floor)
{
    while (!literal.empty()) {
        if (end <= floor) {
            return npos;
        }
        if (static_cast<unsigned char>(text[end - 1]) < 0x80) {
            if (asciiLower(text[end - 1]) != asciiLower(literal.back())) {
                return npos;
            }
            --end;
            literal.remove_suffix(1);
            continue;
        }
        const std::string_view before = text.substr(floor, end - floor);
        const auto folding =
            std::find_if(std::begin(asciiFoldings), std::end(asciiFoldings),
                         [&](const Folding& f) { return before.ends_with(f.character); });
        if (folding == std::end(asciiFoldings) || literal.size() < folding->folded.size() ||
            !sameWithoutCase(literal.substr(literal.size() - folding->folded.size()),
                             folding->folded)) {
            return npos;
        }
        end -= folding->character.size();
        literal.remove_suffix(folding->folded.size());
    }
    return end;
}

UChar32 codePointAt(std::string_view text, std::size_t at)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    auto index = static_cast<int64_t>(at);
    UChar32 c = 0;
    U8_NEXT(bytes, index, static_cast<int64_t>(text.size()), c);
    return c;
}

// The code point that ends at `end`, which lies after `floor`; `start` is set to where it begins.
UChar32 codePointBefore(std::string_view text, std::size_t end, std::size_t floor,
                        std::size_t& start)
{
    start = end - 1;
    while (start > floor && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
        --start;
    }
    return codePointAt(text, start);
}

// "\w": alphabetic characters, marks, decimal digits, connector punctuation, ZWNJ and ZWJ.
bool isWordCharacter(UChar32 c)
{
    if (c < 0x80) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    }
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) ||
           (U_GET_GC_MASK(c) & (U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK)) != 0 || c == 0x200C ||
           c == 0x200D;
}

// Characters that "\b" looks past, as extending the one before them.
bool extendsCharacter(UChar32 c)
{
    return c >= 0x80 &&
           (u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND) || u_charType(c) == U_FORMAT_CHAR);
}

// "\b" at `at` in the text that starts at `floor`: a word character on one side only, where a
// mark or format character is no boundary itself and the side before it is read past it.
bool isWordBoundary(std::string_view text, std::size_t at, std::size_t floor)
{
    bool wordAfter = false;
    if (at < text.size()) {
        const UChar32 c = codePointAt(text, at);
        if (extendsCharacter(c)) {
            return false;
        }
        wordAfter = isWordCharacter(c);
    }
    bool wordBefore = false;
    for (std::size_t end = at; end > floor;) {
        const UChar32 c = codePointBefore(text, end, floor, end);
        if (!extendsCharacter(c)) {
            wordBefore = isWordCharacter(c);
            break;
        }
    }
    return wordAfter != wordBefore;
}

// "[\w-]" on the code point before `at` (none at `floor`) or at `at` (none at the end).
bool wordOrHyphenBefore(std::string_view text, std::size_t at, std::size_t floor)
{
    if (at <= floor) {
        return false;
    }
    std::size_t start = 0;
    const UChar32 c = codePointBefore(text, at, floor, start);
    return c == '-' || isWordCharacter(c);
}

bool wordOrHyphenAt(std::string_view text, std::size_t at)
{
    if (at >= text.size()) {
        return false;
    }
    const UChar32 c = codePointAt(text, at);
    return c == '-' || isWordCharacter(c);
}

// Where the attribute's name starts when the quote at `quote` opens its value ("NAME\s*=\s*"
// before it, "\b" before the name), or npos.
std::size_t attributeStart(std::string_view text, std::size_t quote, std::string_view attribute,
                           std::size_t floor)
{
    const std::size_t equals = spacesStart(text, quote);
    if (equals <= floor || text[equals - 1] != '=') {
        return npos;
    }
    const std::size_t start = literalStart(text, spacesStart(text, equals - 1), attribute, floor);
    return start != npos && isWordBoundary(text, start, floor) ? start : npos;
}

// One attribute value that a match can use: where the attribute's name starts and where the
// value's closing quote is.
struct ReadValue {
    std::size_t attribute;
    std::size_t closeQuote;
};

// The last and the first byte of a kind around positions that mostly grow from one call to
// the next, found with what earlier calls found, so that a walk through the text reads each
// stretch about once.
class ByteTracker {
public:
    ByteTracker(std::string_view text, std::size_t floor, std::string_view bytes)
        : m_text(text)
        , m_floor(floor)
        , m_scanned(floor)
        , m_bytes(bytes)
    {
    }

    // The last of the bytes in [floor, end), or npos.
    std::size_t lastBefore(std::size_t end)
    {
        if (end < m_scanned) {
            return lastIn(m_floor, end);
        }
        if (const std::size_t found = lastIn(m_scanned, end); found != npos) {
            m_last = found;
        }
        m_scanned = end;
        return m_last;
    }

    // The first of the bytes at or after `at`, or the text's size.
    std::size_t firstFrom(std::size_t at)
    {
        if (m_next == npos || at < m_nextFrom || at > m_next) {
            m_nextFrom = at;
            m_next = at;
            while (m_next < m_text.size() && m_bytes.find(m_text[m_next]) == npos) {
                ++m_next;
            }
        }
        return m_next;
    }

private:
    std::size_t lastIn(std::size_t from, std::size_t end) const
    {
        std::size_t last = npos;
        for (char byte : m_bytes) {
            const std::size_t found = findLastByte(m_text, byte, from, end);
            if (found != npos && (last == npos || found > last)) {
                last = found;
            }
        }
        return last;
    }

    std::string_view m_text;
    std::size_t m_floor;
    std::size_t m_scanned;
    std::string_view m_bytes;
    std::size_t m_last = npos;
    std::size_t m_nextFrom = npos;
    std::size_t m_next = npos;
};

struct Trackers {
    ByteTracker quotes;
    ByteTracker closers;
};

// The value that the token whose key is at `key` stands in, read as the pattern reads it.
std::optional<ReadValue> valueAt(const TagPattern& pattern, std::string_view text, std::size_t key,
                                 std::size_t from, std::size_t tokenOffset, Trackers& trackers)
{
    const TagReading& reading = *pattern.reading;
    const std::size_t tokenBegin = tokenStart(pattern.token, text, key);
    if (tokenBegin == npos || tokenBegin < from) {
        return std::nullopt;
    }
    const std::size_t tokenFinish = tokenEnd(pattern.token, text, key);
    const std::string_view tokenText = reading.literal.substr(tokenOffset);
    const std::size_t literalBegin =
        literalStart(text, tokenBegin, reading.literal.substr(0, tokenOffset), from);
    if (literalBegin == npos) {
        return std::nullopt;
    }
    const std::size_t tokenLength = pattern.token.before.size() + 1 + pattern.token.after.size();
    const std::size_t literalFinish = literalEnd(text, tokenFinish, tokenText.substr(tokenLength));
    if (literalFinish == npos) {
        return std::nullopt;
    }
    std::size_t openQuote = npos;
    std::size_t closeQuote = npos;
    switch (reading.value) {
    case ValueShape::word:
    case ValueShape::classToken:
        openQuote = trackers.quotes.lastBefore(literalBegin);
        closeQuote = trackers.quotes.firstFrom(literalFinish);
        if (reading.value == ValueShape::word ? !isWordBoundary(text, literalBegin, from) ||
                                                    !isWordBoundary(text, literalFinish, from)
                                              : wordOrHyphenBefore(text, literalBegin, from) ||
                                                    wordOrHyphenAt(text, literalFinish)) {
            return std::nullopt;
        }
        break;
    case ValueShape::whole:
    case ValueShape::prefix:
        openQuote =
            literalBegin > from && isQuote(text[literalBegin - 1]) ? literalBegin - 1 : npos;
        closeQuote = trackers.quotes.firstFrom(literalFinish);
        if (reading.value == ValueShape::whole ? closeQuote != literalFinish
                                               : closeQuote == literalFinish) {
            return std::nullopt;
        }
        break;
    }
    if (openQuote == npos || closeQuote >= text.size()) {
        return std::nullopt;
    }
    const std::size_t attribute = attributeStart(text, openQuote, reading.attribute, from);
    if (attribute == npos) {
        return std::nullopt;
    }
    return ReadValue{attribute, closeQuote};
}

// Where "<NAME\b" (or "<[a-z]") that starts at `open` ends, or npos.
std::size_t tagNameEnd(const TagReading& reading, std::string_view text, std::size_t open,
                       std::size_t floor)
{
    if (reading.name.empty()) {
        if (open + 1 >= text.size()) {
            return npos;
        }
        if (isAsciiLetter(text[open + 1])) {
            return open + 2;
        }
        const std::string_view rest = text.substr(open + 1);
        if (rest.starts_with(kelvinSign) || rest.starts_with(longS)) {
            return open + 1 + (rest.starts_with(kelvinSign) ? kelvinSign.size() : longS.size());
        }
        return npos;
    }
    const std::size_t end = literalEnd(text, open + 1, reading.name);
    return end != npos && isWordBoundary(text, end, floor) ? end : npos;
}

// The first match of a pattern with a reading, at or after `from`. A match is one tag: it starts
// at the first "<NAME" after the last ">" ahead of an attribute that the pattern can read (and
// every such start gives the same match), and since "[^>]*" is greedy, it ends at the first
// ">" after the value of the last such attribute in the tag.
Result readTag(const TagPattern& pattern, std::string_view text, std::size_t from)
{
    const TagReading& reading = *pattern.reading;
    const std::string tokenText =
        std::string(pattern.token.before) + pattern.token.key + std::string(pattern.token.after);
    const std::size_t tokenOffset = reading.literal.find(tokenText);
    if (tokenOffset == std::string_view::npos) {
        return std::unexpected(HtmlText::SearchBrokeOff{});
    }
    const auto nextKey = [&](std::size_t at, std::size_t limit = npos) {
        return findPair(text, at, limit, pattern.token.key, pattern.token.after.front());
    };
    Trackers trackers{{text, from, "'\""}, {text, from, ">"}};
    const std::size_t lastGt = findLastByte(text, '>', from, text.size());
    if (lastGt == npos) {
        return std::nullopt;
    }
    // The tag starts that the last run between two ">" offered, as far as it was looked at.
    std::size_t runStart = npos;
    std::size_t runScanned = npos;
    std::size_t start = npos;
    std::size_t nameEnd = npos;
    for (std::size_t key = nextKey(from); key != npos; key = nextKey(key + 1)) {
        const std::optional<ReadValue> value =
            valueAt(pattern, text, key, from, tokenOffset, trackers);
        if (!value) {
            continue;
        }
        const std::size_t gt = trackers.closers.lastBefore(value->attribute);
        if (const std::size_t run = gt == npos ? from : gt + 1; run != runStart) {
            runStart = run;
            runScanned = run;
            start = npos;
        }
        for (; start == npos && runScanned < value->attribute;) {
            const void* found =
                std::memchr(text.data() + runScanned, '<', value->attribute - runScanned);
            if (found == nullptr) {
                runScanned = value->attribute;
                break;
            }
            const auto open =
                static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
            const std::size_t end = tagNameEnd(reading, text, open, from);
            if (end != npos && end <= value->attribute) {
                start = open;
                nameEnd = end;
            } else {
                runScanned = open + 1;
            }
        }
        if (start == npos || nameEnd > value->attribute) {
            continue;
        }
        // The tag runs to its first ">"; the last value that opens before it decides the end,
        // and every value that does lies before the first quote after that ">".
        const std::size_t tagEnd = trackers.closers.firstFrom(value->attribute);
        const std::size_t keyLimit = trackers.quotes.firstFrom(tagEnd);
        // Only a value with a ">" after it can end a match.
        if (value->closeQuote >= lastGt) {
            return std::nullopt;
        }
        std::size_t closeQuote = value->closeQuote;
        for (std::size_t later = nextKey(key + 1, keyLimit); later != npos;
             later = nextKey(later + 1, keyLimit)) {
            const std::optional<ReadValue> another =
                valueAt(pattern, text, later, from, tokenOffset, trackers);
            if (another && another->attribute < tagEnd && another->closeQuote < lastGt) {
                closeQuote = another->closeQuote;
            }
        }
        const void* closing =
            std::memchr(text.data() + closeQuote + 1, '>', text.size() - closeQuote - 1);
        const ByteRange whole{
            start, static_cast<std::size_t>(static_cast<const char*>(closing) - text.data()) + 1};
        return Match{whole, reading.grouped ? std::optional(whole) : std::nullopt};
    }
    return std::nullopt;
}

// A stretch [start, end) of the text; end lies just after a ">".
struct Window {
    std::size_t start;
    std::size_t end;
};

// The stretches that can hold a match with the token in it, in text order, each computed from
// the last so that the whole walk reads the text about once. Both ends only grow from one
// window to the next.
class Windows {
public:
    Windows(const TagPattern& pattern, std::string_view text, std::size_t from)
        : m_pattern(pattern)
        , m_text(text)
        , m_from(from)
        , m_nextKey(from)
    {
    }

    bool done() const { return m_done; }

    // Where the walk through the text stands: every key before it has been looked at.
    std::size_t position() const { return m_done ? m_text.size() : m_nextKey; }

    // The next window whose key lies before `limit`; the walk stops there until asked again.
    std::optional<Window> next(std::size_t limit = npos)
    {
        while (!m_done) {
            const std::size_t key = keyFrom(m_nextKey, limit);
            if (key == npos) {
                if (limit >= m_text.size()) {
                    m_done = true;
                } else {
                    m_nextKey = std::max(m_nextKey, limit);
                }
                break;
            }
            m_nextKey = key + 1;
            const std::size_t start = tokenStart(m_pattern.token, m_text, key);
            if (start == npos || start < m_from) {
                continue;
            }
            const std::optional<Window> window =
                m_pattern.shape == Shape::quotedToken ? quotedWindow(key) : leadingWindow(start);
            if (window) {
                return window;
            }
        }
        return std::nullopt;
    }

    // How far a window still to come could overlap a stretch that ends at `end`: its key lies
    // before the returned limit, or there is none. A later window starts after the last ">"
    // before its opening quote, so with a quote between the stretch's closing ">" and the next
    // token, it starts at or after `end`; only the keys up to that quote (or up to `end`, for a
    // token that starts its match) are looked at.
    std::optional<std::size_t> joinLimit(std::size_t end) const
    {
        std::size_t limit = end;
        if (m_pattern.shape == Shape::quotedToken) {
            while (limit < m_text.size() && !isQuote(m_text[limit])) {
                ++limit;
            }
        }
        for (std::size_t at = m_nextKey;; ++at) {
            const std::size_t key = keyFrom(at, limit);
            if (key == npos) {
                return std::nullopt;
            }
            const std::size_t start = tokenStart(m_pattern.token, m_text, key);
            if (start != npos && start >= m_from &&
                (m_pattern.shape != Shape::quotedToken || opensValue(lastQuoteBefore(key)))) {
                return limit;
            }
            at = key;
        }
    }

private:
    std::size_t keyFrom(std::size_t from, std::size_t limit) const
    {
        return findPair(m_text, from, limit, m_pattern.token.key, m_pattern.token.after.front());
    }

    std::size_t lastQuoteBefore(std::size_t key) const
    {
        const std::size_t single = findLastByte(m_text, '\'', m_from, key);
        const std::size_t doubleQuote = findLastByte(m_text, '"', m_from, key);
        if (single == npos) {
            return doubleQuote;
        }
        return doubleQuote == npos ? single : std::max(single, doubleQuote);
    }

    bool opensValue(std::size_t quote) const
    {
        return quote != npos && opensValueOf(m_text, quote, m_pattern.attribute);
    }

    // "<" … quote, a quote-free run holding the key, quote … ">": the match starts after the
    // last ">" before the opening quote and ends at the first ">" after the closing one.
    std::optional<Window> quotedWindow(std::size_t key)
    {
        // The opening quote: the last one before the key.
        std::size_t openQuote = npos;
        for (std::size_t at = key; at > m_quoteFloor;) {
            --at;
            if (isQuote(m_text[at])) {
                openQuote = at;
                break;
            }
        }
        if (openQuote == npos) {
            openQuote = m_openQuote;
        }
        m_quoteFloor = key;
        if (openQuote == npos || openQuote < m_from) {
            return std::nullopt;
        }
        if (openQuote != m_openQuote) {
            const std::size_t floor = m_openQuote == npos ? m_from : m_openQuote;
            const std::size_t gt = findLastByte(m_text, '>', floor, openQuote);
            if (gt != npos) {
                m_startAfterGt = gt + 1;
            } else if (m_openQuote == npos) {
                m_startAfterGt = m_from;
            }
            m_openQuote = openQuote;
        }
        if (!opensValue(openQuote)) {
            return std::nullopt;
        }

        // The closing quote: the first one after the key.
        if (m_closeQuote == npos || m_closeQuote < key) {
            std::size_t at = key + 1;
            while (at < m_text.size() && !isQuote(m_text[at])) {
                ++at;
            }
            if (at >= m_text.size()) {
                m_done = true;
                return std::nullopt;
            }
            m_closeQuote = at;
            if (m_end == npos || m_end <= at) {
                const void* gt = std::memchr(m_text.data() + at + 1, '>', m_text.size() - at - 1);
                if (gt == nullptr) {
                    m_done = true;
                    return std::nullopt;
                }
                m_end = static_cast<std::size_t>(static_cast<const char*>(gt) - m_text.data()) + 1;
            }
        }
        return Window{m_startAfterGt, m_end};
    }

    std::optional<Window> leadingWindow(std::size_t start)
    {
        if (m_end == npos || m_end <= start) {
            const void* gt = std::memchr(m_text.data() + start, '>', m_text.size() - start);
            if (gt == nullptr) {
                m_done = true;
                return std::nullopt;
            }
            m_end = static_cast<std::size_t>(static_cast<const char*>(gt) - m_text.data()) + 1;
        }
        return Window{start, m_end};
    }

    const TagPattern& m_pattern;
    std::string_view m_text;
    std::size_t m_from;
    std::size_t m_nextKey;
    bool m_done = false;
    // Quotes before m_quoteFloor have been looked at; m_openQuote is the last of them.
    std::size_t m_quoteFloor = 0;
    std::size_t m_openQuote = npos;
    std::size_t m_startAfterGt = 0;
    std::size_t m_closeQuote = npos;
    std::size_t m_end = npos;
};

// Stretches of the text converted to UTF-16 one after another, with a quote between two of
// them: no match can reach across a quote and the ">" that ends every stretch.
class Haystack {
public:
    explicit Haystack(std::string_view text)
        : m_text(text)
    {
    }

    void append(Window window)
    {
        if (!m_pieces.empty()) {
            m_units.push_back(u'\'');
        }
        m_pieces.push_back({window.start, window.end, static_cast<int32_t>(m_units.size())});
        const std::string_view bytes = m_text.substr(window.start, window.end - window.start);
        std::size_t ascii = 0;
        while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80) {
            ++ascii;
        }
        m_units.append(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(ascii));
        if (ascii < bytes.size()) {
            const std::string_view rest = bytes.substr(ascii);
            const std::size_t offset = m_units.size();
            m_units.resize(offset + rest.size());
            int32_t length = 0;
            UErrorCode status = U_ZERO_ERROR;
            u_strFromUTF8WithSub(m_units.data() + offset, static_cast<int32_t>(rest.size()),
                                 &length, rest.data(), static_cast<int32_t>(rest.size()), 0xFFFD,
                                 nullptr, &status);
            m_units.resize(offset + static_cast<std::size_t>(U_SUCCESS(status) ? length : 0));
        }
    }

    bool empty() const { return m_pieces.empty(); }

    std::size_t length() const { return m_units.size(); }

    // The text read in place; valid while this haystack lives unchanged.
    icu::UnicodeString utf16() const
    {
        if (m_units.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
            icu::UnicodeString bogus;
            bogus.setToBogus();
            return bogus;
        }
        return icu::UnicodeString(false, m_units.data(), static_cast<int32_t>(m_units.size()));
    }

    // The byte offset in the text of a UTF-16 position that lies within a stretch.
    std::size_t byteOffset(int32_t position) const
    {
        auto piece = std::upper_bound(
            m_pieces.begin(), m_pieces.end(), position,
            [](int32_t wanted, const Piece& candidate) { return wanted < candidate.utf16Start; });
        --piece;
        std::size_t at = piece->byteStart;
        for (int32_t units = position - piece->utf16Start; units > 0 && at < piece->byteEnd;) {
            const auto lead = static_cast<unsigned char>(m_text[at]);
            const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            units -= length == 4 ? 2 : 1;
            at += length;
        }
        return at;
    }

private:
    struct Piece {
        std::size_t byteStart;
        std::size_t byteEnd;
        int32_t utf16Start;
    };

    std::string_view m_text;
    std::u16string m_units;
    std::vector<Piece> m_pieces;
};

UBool U_CALLCONV recordUnits(const void* usedUnits, int32_t units)
{
    *static_cast<int32_t*>(const_cast<void*>(usedUnits)) = units;
    return true;
}

// One run of the pattern over a haystack under what is left of the budget.
Result search(const HtmlText::CompiledPattern& compiled, const Haystack& haystack,
              int64_t& stepsLeft)
{
    if (haystack.empty()) {
        return std::nullopt;
    }
    if (stepsLeft < stepsPerWorkUnit || haystack.utf16().isBogus()) {
        return std::unexpected(HtmlText::SearchBrokeOff{});
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(compiled.pattern->matcher(haystack.utf16(), status));
    if (U_FAILURE(status) || !matcher) {
        return std::unexpected(HtmlText::SearchBrokeOff{});
    }
    int32_t usedUnits = 0;
    matcher->setTimeLimit(static_cast<int32_t>(std::min<int64_t>(
                              stepsLeft / stepsPerWorkUnit, std::numeric_limits<int32_t>::max())),
                          status);
    matcher->setMatchCallback(&recordUnits, &usedUnits, status);
    const bool found = U_SUCCESS(status) && matcher->find(status);
    // The engine counts whole units only; the length searched stands in for the rest.
    stepsLeft -= int64_t{usedUnits} * stepsPerWorkUnit + static_cast<int64_t>(haystack.length());
    if (U_FAILURE(status)) {
        return std::unexpected(HtmlText::SearchBrokeOff{});
    }
    if (!found) {
        return std::nullopt;
    }
    Match match{
        {haystack.byteOffset(matcher->start(status)), haystack.byteOffset(matcher->end(status))},
        std::nullopt};
    if (matcher->groupCount() >= 1 && matcher->start(1, status) >= 0) {
        match.group = ByteRange{haystack.byteOffset(matcher->start(1, status)),
                                haystack.byteOffset(matcher->end(1, status))};
    }
    if (U_FAILURE(status)) {
        return std::unexpected(HtmlText::SearchBrokeOff{});
    }
    return match;
}

// "TOKEN\s*>" from `from` on: the first token that only "\s" characters part from a ">".
Result closingTag(const Token& token, std::string_view text, std::size_t from)
{
    for (std::size_t at = from;;) {
        const std::size_t key = findPair(text, at, npos, token.key, token.after.front());
        if (key == npos) {
            return std::nullopt;
        }
        at = key + 1;
        const std::size_t start = tokenStart(token, text, key);
        if (start == npos || start < from) {
            continue;
        }
        const std::size_t gt = spacesEnd(text, tokenEnd(token, text, key));
        if (gt < text.size() && text[gt] == '>') {
            return Match{{start, gt + 1}, std::nullopt};
        }
    }
}

} // namespace

Result firstMatch(const TagPattern& pattern, std::string_view text, std::size_t from)
{
    if (pattern.shape == Shape::closingTag) {
        return closingTag(pattern.token, text, from);
    }
    if (pattern.reading) {
        return readTag(pattern, text, from);
    }
    const HtmlText::CompiledPattern compiled =
        HtmlText::compiledPattern(pattern.pattern, pattern.flags);
    if (compiled.outcome == HtmlText::Compiled::doesNotCompile) {
        return std::nullopt;
    }
    if (!compiled.pattern) {
        return std::unexpected(HtmlText::SearchBrokeOff{});
    }
    // The bound grows with what the engine is given to read, and all batches draw on it.
    int64_t stepsLeft = int64_t{HtmlText::workUnits(0)} * stepsPerWorkUnit;

    // Overlapping windows are joined: a match may run from one into the next. Stretches are
    // tried in batches that double in number, so that a match in the first few costs little and
    // a page of many still takes few tries. A batch also ends once its walk has gone as far
    // again as all the batches before it, so that the walk past a match costs no more than the
    // walk to it did.
    Windows windows(pattern, text, from);
    std::optional<Window> pending;
    bool pendingRead = false;
    const auto nextStretch = [&](std::size_t reach) -> std::optional<Window> {
        if (!pendingRead) {
            pending = windows.next(reach);
        }
        pendingRead = false;
        if (!pending) {
            return std::nullopt;
        }
        Window stretch = *pending;
        // The next window is looked for only where it could join this stretch, so that the
        // last stretch of a page is not followed by a walk through the rest of it.
        while (const std::optional<std::size_t> limit = windows.joinLimit(stretch.end)) {
            pending = windows.next(*limit);
            pendingRead = true;
            if (!pending || pending->start >= stretch.end) {
                pendingRead = pending.has_value();
                break;
            }
            stretch.end = std::max(stretch.end, pending->end);
            pendingRead = false;
        }
        return stretch;
    };

    constexpr std::size_t firstReach = 4096;
    for (std::size_t batch = 1;; batch *= 2) {
        const std::size_t walked = windows.position() - from;
        const std::size_t reach = windows.position() + std::max(firstReach, walked);
        Haystack haystack(text);
        for (std::size_t taken = 0; taken < batch; ++taken) {
            const auto stretch = nextStretch(reach);
            if (!stretch) {
                break;
            }
            haystack.append(*stretch);
        }
        if (haystack.empty()) {
            if (windows.done() && !pendingRead) {
                return std::nullopt;
            }
            continue;
        }
        stepsLeft +=
            (int64_t{HtmlText::workUnits(haystack.length())} - int64_t{HtmlText::workUnits(0)}) *
                stepsPerWorkUnit +
            static_cast<int64_t>(haystack.length());
        Result found = search(compiled, haystack, stepsLeft);
        if (!found || *found) {
            return found;
        }
    }
}

std::expected<std::optional<ByteRange>, HtmlText::SearchBrokeOff>
firstElement(const ElementPattern& pattern, std::string_view text)
{
    const Result open = firstMatch(pattern.open, text);
    if (!open || !*open) {
        if (!open) {
            return std::unexpected(open.error());
        }
        return std::nullopt;
    }
    const std::size_t tagEnd = (*open)->whole.end;
    // The nearest closing tag after the opening one ends the element.
    const Result close = firstMatch(pattern.close, text, (*open)->whole.start);
    if (!close || !*close) {
        if (!close) {
            return std::unexpected(close.error());
        }
        return std::nullopt;
    }
    if ((*close)->whole.start >= tagEnd) {
        return ByteRange{tagEnd, (*close)->whole.start};
    }
    const Result later = firstMatch(pattern.close, text, tagEnd);
    if (!later) {
        return std::unexpected(later.error());
    }
    if (*later) {
        return ByteRange{tagEnd, (*later)->whole.start};
    }
    // A closing tag inside the opening one's quoted value, and none after it: the pattern may
    // still match with a shorter opening tag, so the whole pattern decides, over all the text
    // from the opening tag on.
    const HtmlText::CompiledPattern whole =
        HtmlText::compiledPattern(pattern.whole, pattern.open.flags);
    if (!whole.pattern) {
        if (whole.outcome == HtmlText::Compiled::doesNotCompile) {
            return std::nullopt;
        }
        return std::unexpected(HtmlText::SearchBrokeOff{});
    }
    int64_t stepsLeft =
        int64_t{HtmlText::workUnits(text.size() - (*open)->whole.start)} * stepsPerWorkUnit;
    Haystack all(text);
    all.append({(*open)->whole.start, text.size()});
    const Result match = search(whole, all, stepsLeft);
    if (!match) {
        return std::unexpected(match.error());
    }
    if (!*match || !(*match)->group) {
        return std::optional<ByteRange>{};
    }
    return *(*match)->group;
}

std::optional<TagReading> readingOf(std::u16string_view pattern, uint32_t flags)
{
    TagReading reading;
    const auto take = [&](std::u16string_view piece) {
        if (!pattern.starts_with(piece)) {
            return false;
        }
        pattern.remove_prefix(piece.size());
        return true;
    };
    const auto takeWord = [&](std::string& word, bool (*accepts)(char16_t)) {
        while (!pattern.empty() && accepts(pattern.front())) {
            word += static_cast<char>(pattern.front());
            pattern.remove_prefix(1);
        }
        return !word.empty();
    };
    const auto letterOrDigit = [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
    };
    const auto literalCharacter = [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
    };
    const bool caseless = (flags & UREGEX_CASE_INSENSITIVE) != 0 || take(u"(?i)");
    reading.grouped = take(u"(");
    if (reading.grouped) {
        if (!pattern.ends_with(u")")) {
            return std::nullopt;
        }
        pattern.remove_suffix(1);
    }
    if (!caseless || !take(u"<")) {
        return std::nullopt;
    }
    if (!take(u"[a-z]") && !(takeWord(reading.name, letterOrDigit) && take(uR"(\b)"))) {
        return std::nullopt;
    }
    if (!take(uR"([^>]*\b)") || !takeWord(reading.attribute, letterOrDigit) ||
        !take(uR"(\s*=\s*['"])")) {
        return std::nullopt;
    }
    if (take(uR"([^'"]*\b)")) {
        reading.value = ValueShape::word;
        if (!takeWord(reading.literal, literalCharacter) || !take(uR"(\b[^'"]*)")) {
            return std::nullopt;
        }
    } else if (take(uR"([^'"]*(?<![\w-]))")) {
        reading.value = ValueShape::classToken;
        if (!takeWord(reading.literal, literalCharacter) || !take(uR"((?![\w-])[^'"]*)")) {
            return std::nullopt;
        }
    } else {
        if (!takeWord(reading.literal, literalCharacter)) {
            return std::nullopt;
        }
        reading.value = take(uR"([^'"]+)") ? ValueShape::prefix : ValueShape::whole;
    }
    if (!take(uR"(['"][^>]*>)") || !pattern.empty()) {
        return std::nullopt;
    }
    return reading;
}

TagPattern tagPattern(std::u16string_view written, uint32_t flags, Token token)
{
    std::optional<TagReading> reading = readingOf(written, flags);
    // The literal must hold the token, or the walk stays with the engine.
    if (reading && reading->literal.find(std::string(token.before) + token.key +
                                         std::string(token.after)) == std::string::npos) {
        reading.reset();
    }
    // The attribute that every candidate value must follow; a name read from the pattern that
    // is not one of these leaves the candidates to the engine.
    std::string_view attribute;
    if (reading && reading->attribute == "class") {
        attribute = "class";
    } else if (reading && reading->attribute == "id") {
        attribute = "id";
    }
    return {icu::UnicodeString(written.data(), static_cast<int32_t>(written.size())),
            flags,
            token,
            Shape::quotedToken,
            attribute,
            std::move(reading)};
}

ElementPattern element(std::u16string_view written, Token openingToken, Token closingToken,
                       Shape openingShape)
{
    constexpr std::u16string_view content = u"(.*?)";
    const std::size_t cut = written.find(content);
    const auto piece = [](std::u16string_view text) {
        return icu::UnicodeString(text.data(), static_cast<int32_t>(text.size()));
    };
    return {
        .whole = piece(written),
        .open = openingShape == Shape::quotedToken
                    ? tagPattern(written.substr(0, cut), HtmlText::extractionFlags, openingToken)
                    : TagPattern{piece(written.substr(0, cut)), HtmlText::extractionFlags,
                                 openingToken, openingShape},
        .close = {piece(written.substr(cut + content.size())), HtmlText::extractionFlags,
                  closingToken, Shape::closingTag},
    };
}

std::string withoutComments(std::string_view text)
{
    // Markup is full of "<" and "-", but the pair after the first byte ("!-", "->") is rare.
    const auto find = [&](std::string_view piece, std::size_t from) {
        for (std::size_t at = from + 1;; ++at) {
            at = findPair(text, at, npos, piece[1], piece[2]);
            if (at == npos) {
                return npos;
            }
            if (text.substr(at - 1).starts_with(piece)) {
                return at - 1;
            }
        }
    };
    std::string result;
    std::size_t copied = 0;
    for (std::size_t opener = find("<!--", 0); opener != npos; opener = find("<!--", copied)) {
        const std::size_t closer = find("-->", opener + 4);
        if (closer == npos) {
            break;
        }
        result.append(text.substr(copied, opener - copied));
        copied = closer + 3;
    }
    result.append(text.substr(copied));
    return result;
}

bool isBlank(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int64_t>(text.size());
    for (int64_t at = 0; at < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, at, length, c);
        if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) {
            return false;
        }
    }
    return true;
}

icu::UnicodeString utf16(std::string_view text, ByteRange range)
{
    const std::string_view bytes = text.substr(range.start, range.end - range.start);
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())));
}

std::size_t leadingCharactersLength(std::string_view text, std::size_t count)
{
    // A character is at least one byte, so a text this short has no more characters.
    if (text.size() <= count) {
        return text.size();
    }
    std::unique_ptr<icu::BreakIterator> clusters;
    UText utext = UTEXT_INITIALIZER;
    std::size_t at = 0;
    for (std::size_t taken = 0; taken < count && at < text.size(); ++taken) {
        // Between two ASCII bytes there is a boundary except inside CR LF.
        const auto unit = static_cast<unsigned char>(text[at]);
        if (unit < 0x80 &&
            (at + 1 == text.size() || static_cast<unsigned char>(text[at + 1]) < 0x80)) {
            at += unit == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
            continue;
        }
        if (!clusters) {
            UErrorCode status = U_ZERO_ERROR;
            clusters.reset(
                icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
            utext_openUTF8(&utext, text.data(), static_cast<int64_t>(text.size()), &status);
            if (U_FAILURE(status) || !clusters) {
                utext_close(&utext);
                return text.size();
            }
            clusters->setText(&utext, status);
        }
        at = static_cast<std::size_t>(clusters->following(static_cast<int32_t>(at)));
    }
    if (clusters) {
        clusters.reset();
        utext_close(&utext);
    }
    return at;
}

} // namespace TagSearch
