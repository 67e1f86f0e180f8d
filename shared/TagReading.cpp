// SPDX-License-Identifier: MIT
// Tag patterns of the common written form matched without the pattern engine (see TagReading in
// TagSearch.h); the differential tests hold every piece against the engine.
#include "TagText.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace TagSearch {

using namespace text;

namespace {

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
    const std::string_view literal = reading.literal;
    const std::string_view tokenText = literal.substr(tokenOffset);
    const std::size_t literalBegin =
        literalStart(text, tokenBegin, literal.substr(0, tokenOffset), from);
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
} // namespace

Result text::readTag(const TagPattern& pattern, std::string_view text, std::size_t from)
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

} // namespace TagSearch
