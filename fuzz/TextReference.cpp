// SPDX-License-Identifier: MIT
#include "TextReference.h"

#include <cstdlib>
#include <memory>

#include <unicode/brkiter.h>

namespace TextReference {

namespace {

bool within(unsigned char byte, unsigned char low, unsigned char high)
{
    return byte >= low && byte <= high;
}

// The number of bytes of the sequence starting at bytes[at], or 0 when it is not well-formed.
std::size_t sequenceLength(std::string_view bytes, std::size_t at)
{
    // A position past the end reads as -1, which fails every range test below, so a sequence cut
    // off by the end counts as malformed. The caller must keep "at" itself inside the bytes,
    // because a lead of -1 would pass as ASCII.
    auto byte = [&](std::size_t offset) -> int {
        return at + offset < bytes.size() ? static_cast<unsigned char>(bytes[at + offset]) : -1;
    };
    auto in = [&](std::size_t offset, unsigned char low, unsigned char high) {
        const int value = byte(offset);
        return value >= 0 && within(static_cast<unsigned char>(value), low, high);
    };
    const int lead = byte(0);
    if (lead <= 0x7F) {
        return 1;
    }
    const auto first = static_cast<unsigned char>(lead);
    // Two-byte leads begin at C2, since C0 and C1 could only spell code points that fit in one
    // byte.
    if (within(first, 0xC2, 0xDF)) {
        return in(1, 0x80, 0xBF) ? 2 : 0;
    }
    // After E0 the second byte starts at A0; a lower one would spell a code point below U+0800,
    // which has a shorter form.
    if (first == 0xE0) {
        return in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
    }
    if (within(first, 0xE1, 0xEC) || within(first, 0xEE, 0xEF)) {
        return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
    }
    // After ED the second byte stops at 9F, which keeps surrogates out: ED A0 80 would be U+D800.
    if (first == 0xED) {
        return in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF) ? 3 : 0;
    }
    // After F0 the second byte starts at 90, because anything lower would stay below U+10000 and
    // fit in three bytes.
    if (first == 0xF0) {
        return in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    }
    if (within(first, 0xF1, 0xF3)) {
        return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    }
    // After F4 the second byte stops at 8F, so the highest value is U+10FFFF.
    if (first == 0xF4) {
        return in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    }
    // What is left cannot start a sequence: the continuation bytes 80 to BF, the leads C0 and C1,
    // and F5 to FF.
    return 0;
}

bool isAsciiDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

bool isHexDigit(char32_t c)
{
    return isAsciiDigit(c) || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
}

bool isAsciiLetter(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

// Expects a hexadecimal digit and does not check it; referenceLength has accepted only such digits
// before referenceValue gets here. "b" and "B" both give 11.
unsigned digitValue(char32_t c)
{
    if (isAsciiDigit(c)) {
        return static_cast<unsigned>(c - U'0');
    }
    if (c >= U'a' && c <= U'f') {
        return static_cast<unsigned>(c - U'a' + 10);
    }
    return static_cast<unsigned>(c - U'A' + 10);
}

struct Named {
    std::u32string_view name;
    char32_t replacement;
};

// Names are compared exactly, case included, so "AMP" finds nothing and its reference stays as
// written.
constexpr Named namedReferences[] = {
    {U"amp", U'&'},         {U"lt", U'<'},          {U"gt", U'>'},          {U"quot", U'"'},
    {U"apos", U'\''},       {U"nbsp", U' '},        {U"rsquo", U'\u2019'},  {U"lsquo", U'\u2018'},
    {U"rdquo", U'\u201D'},  {U"ldquo", U'\u201C'},  {U"ndash", U'\u2013'},  {U"mdash", U'\u2014'},
    {U"hellip", U'\u2026'}, {U"eacute", U'\u00E9'}, {U"aacute", U'\u00E1'}, {U"uuml", U'\u00FC'},
    {U"ouml", U'\u00F6'},   {U"auml", U'\u00E4'},   {U"egrave", U'\u00E8'}, {U"copy", U'\u00A9'},
    {U"reg", U'\u00AE'},
};

// The replacement of the reference whose name (between "&" and ";") is given; nothing when the
// reference stays as written.
std::optional<char32_t> referenceValue(std::u32string_view name)
{
    if (name.starts_with(U'#')) {
        const bool hex = name.size() > 1 && (name[1] == U'x' || name[1] == U'X');
        const std::u32string_view digits = name.substr(hex ? 2 : 1);
        if (digits.empty()) {
            return std::nullopt;
        }
        // The limit is tested after every digit, so the value is at most 32 bits wide before the
        // next multiplication and 64 bits cannot overflow, however many digits follow.
        std::uint64_t value = 0;
        for (char32_t digit : digits) {
            value = value * (hex ? 16 : 10) + digitValue(digit);
            if (value > 0xFFFF'FFFFu) {
                return std::nullopt;
            }
        }
        // Surrogates and values above U+10FFFF are not characters, so "&#xD800;" stays as written.
        if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
            return std::nullopt;
        }
        return static_cast<char32_t>(value);
    }
    for (const Named& named : namedReferences) {
        if (named.name == name) {
            return named.replacement;
        }
    }
    return std::nullopt;
}

// The length of the reference that starts at text[at] (its "&"), or 0 when none does.
std::size_t referenceLength(std::u32string_view text, std::size_t at)
{
    std::size_t end = at + 1;
    // Moves the shared end over the accepted characters and tells whether there was at least one.
    auto run = [&](auto accepts) {
        const std::size_t start = end;
        while (end < text.size() && accepts(text[end])) {
            ++end;
        }
        return end > start;
    };
    bool matched = false;
    if (end < text.size() && text[end] == U'#') {
        ++end;
        const std::size_t afterHash = end;
        if (end < text.size() && (text[end] == U'x' || text[end] == U'X')) {
            ++end;
            matched = run(isHexDigit);
        }
        // The scan goes back to just after the "#" when no hexadecimal digits were found. For
        // "&#x;" the decimal run then meets the "x" and fails too, so there is no reference.
        if (!matched) {
            end = afterHash;
            matched = run(isAsciiDigit);
        }
    } else {
        matched = run(isAsciiLetter);
    }
    // The semicolon is required: "&amp;" has length 5, while "&amp" without it gives 0 and stays
    // plain text.
    if (!matched || end >= text.size() || text[end] != U';') {
        return 0;
    }
    return end + 1 - at;
}

} // namespace

bool isValidUtf8(std::string_view bytes)
{
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = sequenceLength(bytes, at);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

// The bytes must have passed isValidUtf8. For a malformed sequence the length would be 0 and the
// loop would not move on.
std::u32string decodeUtf8(std::string_view bytes)
{
    std::u32string text;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = sequenceLength(bytes, at);
        const auto lead = static_cast<unsigned char>(bytes[at]);
        // The mask keeps the payload bits of the lead: 0x1F for two bytes, 0x0F for three, 0x07
        // for four. For E3 81 82 that is 3, and adding six bits from each following byte gives
        // 0xC1 and then 0x3042.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i) {
            c = (c << 6) | (static_cast<unsigned char>(bytes[at + i]) & 0x3F);
        }
        text += c;
        at += length;
    }
    return text;
}

// Each range takes the shortest form, six bits to a continuation byte: U+00E9 becomes C3 A9.
// Surrogates are not turned away here, so the caller must pass real characters for the result to
// be well-formed.
std::string encodeUtf8(std::u32string_view text)
{
    std::string bytes;
    for (char32_t c : text) {
        if (c < 0x80) {
            bytes += static_cast<char>(c);
        } else if (c < 0x800) {
            bytes += static_cast<char>(0xC0 | (c >> 6));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes += static_cast<char>(0xE0 | (c >> 12));
            bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            bytes += static_cast<char>(0xF0 | (c >> 18));
            bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return bytes;
}

std::u16string utf16(const icu::UnicodeString& text)
{
    // The length is passed along, so a U+0000 inside the text does not end the copy.
    return std::u16string(text.getBuffer(), static_cast<std::size_t>(text.length()));
}

std::u32string fromUnicodeString(const icu::UnicodeString& text)
{
    const std::u16string units = utf16(text);
    std::u32string result;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600. A surrogate without its partner takes the other branch and is kept as a
            // unit of its own.
            result +=
                static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            result += unit;
        }
    }
    return result;
}

icu::UnicodeString toUnicodeString(std::u32string_view text)
{
    icu::UnicodeString result;
    for (char32_t c : text) {
        result.append(static_cast<UChar32>(c));
    }
    return result;
}

bool isWhitespace(char32_t c)
{
    // These are the code points with Unicode's White_Space property; the zero-width space U+200B
    // is not among them.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The boundaries are UTF-16 offsets, and each cluster runs from one to the next. Empty text has no
// second boundary and so gives no clusters.
std::vector<std::u32string> graphemes(std::u32string_view text)
{
    const icu::UnicodeString units = toUnicodeString(text);
    UErrorCode status = U_ZERO_ERROR;
    // The root locale keeps the boundaries independent of the machine's language settings.
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        std::abort();
    }
    // The iterator works on this string without owning it, so units must stay alive and unchanged
    // through the loop.
    breaks->setText(units);
    std::vector<std::u32string> clusters;
    int32_t start = breaks->first();
    for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; end = breaks->next()) {
        clusters.push_back(fromUnicodeString(units.tempSubStringBetween(start, end)));
        start = end;
    }
    return clusters;
}

std::u32string trimmed(std::u32string_view text)
{
    std::size_t start = 0;
    std::size_t end = text.size();
    // For text that is all white space, start reaches end here, the second loop does nothing and
    // the result is empty.
    while (start < end && isWhitespace(text[start])) {
        ++start;
    }
    while (end > start && isWhitespace(text[end - 1])) {
        --end;
    }
    return std::u32string(text.substr(start, end - start));
}

std::u32string removingComments(std::u32string_view text)
{
    std::u32string result;
    std::size_t at = 0;
    while (true) {
        const std::size_t open = text.find(U"<!--", at);
        // The end is searched for behind the four opening characters, so "<!-->" does not close
        // itself. A missing start is passed on as a missing end, and one test then covers both:
        // the rest, an unclosed comment included, is kept.
        const std::size_t close =
            open == std::u32string_view::npos ? open : text.find(U"-->", open + 4);
        if (close == std::u32string_view::npos) {
            result += text.substr(at);
            return result;
        }
        result += text.substr(at, open - at);
        at = close + 3;
    }
}

std::u32string removingTags(std::u32string_view text)
{
    std::u32string result;
    std::size_t at = 0;
    while (true) {
        const std::size_t open = text.find(U'<', at);
        // The first ">" ends the tag, even inside quotes, and a "<" with no ">" after it stays: "1
        // < 2" is unchanged.
        const std::size_t close =
            open == std::u32string_view::npos ? open : text.find(U'>', open + 1);
        if (close == std::u32string_view::npos) {
            result += text.substr(at);
            return result;
        }
        result += text.substr(at, open - at);
        at = close + 1;
    }
}

// One pass from left to right that never reads its own output again, so "&amp;lt;" becomes "&lt;"
// and not "<".
std::u32string decodingReferences(std::u32string_view text)
{
    std::u32string result;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = text[at] == U'&' ? referenceLength(text, at) : 0;
        if (length == 0) {
            result += text[at];
            ++at;
            continue;
        }
        // Leaves off the "&" and the ";": for "&amp;" the length is 5 and the name is the 3
        // characters from at + 1.
        const std::optional<char32_t> value = referenceValue(text.substr(at + 1, length - 2));
        if (value) {
            result += *value;
        } else {
            result += text.substr(at, length);
        }
        at += length;
    }
    return result;
}

std::u32string collapsingWhitespace(std::u32string_view text)
{
    std::u32string result;
    std::u32string run;
    // The space is written before a run and only when another came before it, so none appears at
    // either end: "  a  b " gives "a b".
    auto endRun = [&] {
        if (!run.empty()) {
            if (!result.empty()) {
                result += U' ';
            }
            result += run;
            run.clear();
        }
    };
    for (const std::u32string& cluster : graphemes(text)) {
        // The first code point decides for the whole cluster. A combining mark that follows a
        // space is in the space's cluster and is dropped with it.
        if (isWhitespace(cluster.front())) {
            endRun();
        } else {
            run += cluster;
        }
    }
    // The last run has no white space after it to end it, so it is added here.
    endRun();
    return result;
}

std::u32string plainText(std::u32string_view html)
{
    // The order matters. Tags go first, so that "&lt;b&gt;" survives as the text "<b>", and
    // references are decoded before collapsing, so that a space written as "&#32;" is collapsed as
    // well.
    return collapsingWhitespace(decodingReferences(removingTags(html)));
}

bool isTrackField(std::u32string_view text)
{
    // The limits count grapheme clusters, not code points, so a letter with combining marks counts
    // once.
    const std::size_t count = graphemes(text).size();
    return count >= 1 && count <= 220;
}

std::optional<std::size_t> firstOccurrence(std::u16string_view text, std::u16string_view needle)
{
    // Adding on the left, rather than subtracting from the text's size, avoids an unsigned wrap
    // when the needle is longer than the text. An empty needle is found at 0.
    for (std::size_t at = 0; at + needle.size() <= text.size(); ++at) {
        if (text.substr(at, needle.size()) == needle) {
            return at;
        }
    }
    return std::nullopt;
}

// The needle must not be empty, or the position would never advance. Matches don't overlap:
// replacing "aa" in "aaa" with "r" gives "ra".
std::u16string replacingAll(std::u16string_view text, std::u16string_view needle,
                            std::u16string_view replacement)
{
    std::u16string result;
    std::size_t at = 0;
    while (true) {
        const std::optional<std::size_t> found = firstOccurrence(text.substr(at), needle);
        if (!found) {
            result += text.substr(at);
            return result;
        }
        result += text.substr(at, *found);
        result += replacement;
        // The found position counts from the start of the remaining text, so it is added to the
        // current one.
        at += *found + needle.size();
    }
}

} // namespace TextReference
