// SPDX-License-Identifier: MIT
// The text layer against the plain references of TextReference.h. The first two bytes choose a
// needle inside the text and a character count; the rest is the text.

#include "FuzzCheck.h"
#include "HtmlText.h"
#include "TextReference.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

using namespace TextReference;

// Below this many code units a text never reaches the work bound, so a missing result there is
// a fault, not a broken-off search.
constexpr int32_t surelyWithinBound = 512;

// A pattern that matches exactly the literal text, whatever it holds.
icu::UnicodeString literalPattern(std::u32string_view text)
{
    // Every code point becomes a hexadecimal escape, so none keeps a pattern meaning: "a." turns
    // into \x{61}\x{2E}, where the dot matches only a dot.
    icu::UnicodeString pattern;
    char escape[16];
    for (char32_t c : text) {
        // The highest code point gives \x{10FFFF}, ten characters and the closing null, so 16
        // bytes hold any escape.
        std::snprintf(escape, sizeof escape, "\\x{%X}", static_cast<unsigned>(c));
        pattern += icu::UnicodeString(escape, -1, US_INV);
    }
    return pattern;
}

// The text and the points are the same input in two forms, so each rewrite is run on both and
// compared. A missing result passes only when the text is longer than the bound.
void checkRewrites(const icu::UnicodeString& text, const std::u32string& points)
{
    const bool short_ = text.length() <= surelyWithinBound;

    const std::optional<icu::UnicodeString> withoutComments = HtmlText::removingComments(text);
    FUZZ_CHECK(withoutComments || !short_);
    if (withoutComments) {
        FUZZ_CHECK(fromUnicodeString(*withoutComments) == removingComments(points));
    }

    const std::optional<icu::UnicodeString> plain = HtmlText::plainText(text);
    FUZZ_CHECK(plain || !short_);
    if (plain) {
        FUZZ_CHECK(fromUnicodeString(*plain) == plainText(points));
    }
}

void checkCharacters(const icu::UnicodeString& text, const std::u32string& points, int32_t count)
{
    FUZZ_CHECK(fromUnicodeString(HtmlText::trimmed(text)) == trimmed(points));

    const std::vector<std::u32string> clusters = graphemes(points);
    FUZZ_CHECK(HtmlText::characterCount(text) == static_cast<int32_t>(clusters.size()));
    FUZZ_CHECK(HtmlText::isTrackField(text) == isTrackField(points));

    std::u32string leading;
    // A count beyond the number of clusters takes them all, so leadingCharacters must then give
    // back the whole text.
    for (std::size_t i = 0; i < clusters.size() && i < static_cast<std::size_t>(count); ++i) {
        leading += clusters[i];
    }
    FUZZ_CHECK(fromUnicodeString(HtmlText::leadingCharacters(text, count)) == leading);
}

// The needle is cut from the text itself, so it is sure to occur there at least once, though
// perhaps earlier than where it was cut.
void checkSearches(const icu::UnicodeString& text, const std::u32string& points,
                   std::size_t needleStart, std::size_t needleLength)
{
    if (points.empty()) {
        return;
    }
    // The remainder keeps the start inside the text, and substr shortens a needle that would run
    // past the end. With 4 points, a start of 10 and a length of 3, it takes the last two points,
    // from index 2.
    const std::u32string needlePoints = points.substr(needleStart % points.size(), needleLength);
    const icu::UnicodeString needle = toUnicodeString(needlePoints);
    const std::u16string units = utf16(text);
    const std::optional<std::size_t> expected = firstOccurrence(units, utf16(needle));
    // Positions are UTF-16 code units, not code points, and the second is the one just after the
    // match. A character outside the basic plane therefore counts as two.
    const auto expectedRange =
        expected ? std::optional(HtmlText::Range{static_cast<int32_t>(*expected),
                                                 static_cast<int32_t>(*expected) + needle.length()})
                 : std::nullopt;

    FUZZ_CHECK(HtmlText::firstOccurrence(needle, text) == expectedRange);

    const bool short_ = text.length() <= surelyWithinBound;
    const icu::UnicodeString pattern = literalPattern(needlePoints);
    const auto range = HtmlText::firstMatchRange(pattern, text);
    FUZZ_CHECK(range || !short_);
    if (range) {
        FUZZ_CHECK(*range == expectedRange);
    }

    const icu::UnicodeString replacement(u"<r>");
    const std::optional<icu::UnicodeString> replaced =
        HtmlText::replacingMatches(pattern, text, replacement);
    FUZZ_CHECK(replaced || !short_);
    if (replaced) {
        FUZZ_CHECK(utf16(*replaced) == replacingAll(units, utf16(needle), utf16(replacement)));
    }

    // The whole text as its own anchored pattern must match. The answer is taken as a plain yes or
    // no, with no case for a broken-off search, so only short texts are asked.
    if (short_) {
        icu::UnicodeString whole = literalPattern(points);
        whole.insert(0, u'^');
        whole.append(u'$');
        FUZZ_CHECK(HtmlText::matchesPattern(whole, text));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view whole(reinterpret_cast<const char*>(data), size);
    // The validator sees the whole input, choice bytes included, before anything is turned away,
    // so malformed input still tests it.
    FUZZ_CHECK(HtmlText::isValidUtf8(whole) == isValidUtf8(whole));
    if (size < 2) {
        return 0;
    }
    const std::string_view bytes = whole.substr(2);
    const bool valid = HtmlText::isValidUtf8(bytes);
    FUZZ_CHECK(valid == isValidUtf8(bytes));
    if (!valid) {
        // Returning -1 tells libFuzzer to keep this input out of its corpus.
        return -1;
    }

    const std::u32string points = decodeUtf8(bytes);
    FUZZ_CHECK(encodeUtf8(points) == bytes);
    const icu::UnicodeString text = HtmlText::fromUtf8(bytes);
    FUZZ_CHECK(fromUnicodeString(text) == points);
    FUZZ_CHECK(HtmlText::toUtf8(text) == bytes);

    checkRewrites(text, points);
    checkCharacters(text, points, data[0]);
    // The first byte serves twice: 10 asks for 10 leading characters and for a needle of 10 % 8 +
    // 1 = 3 code points.
    checkSearches(text, points, data[1], data[0] % 8 + 1);
    return 0;
}
