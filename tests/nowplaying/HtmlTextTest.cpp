// SPDX-License-Identifier: MIT
#include "HtmlText.h"

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/uclean.h>

using namespace std::string_literals;

namespace {

// Lets the rows be written as UTF-8 literals while the functions under test work on ICU's UTF-16
// strings.
icu::UnicodeString u(std::string_view utf8)
{
    return HtmlText::fromUtf8(utf8);
}

// Carries an absent result through unchanged, so a comparison can tell a failed operation or
// missing match (nullopt) from an empty string.
std::optional<std::string> utf8(const std::optional<icu::UnicodeString>& text)
{
    if (!text) {
        return std::nullopt;
    }
    return HtmlText::toUtf8(*text);
}

std::string repeated(std::string_view unit, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += unit;
    }
    return text;
}

// About three megabytes of `unit`.
icu::UnicodeString runaway(std::string_view unit)
{
    // The division keeps the total size the same whatever the unit: "<a" is repeated 1,500,000
    // times and "<!--" 750,000 times. The unit must not be empty, or this divides by zero.
    return u(repeated(unit, static_cast<int>(3'000'000 / unit.size())));
}

// One row of a table test. The strings are std::string rather than char pointers because a row may
// hold U+0000, written with the s suffix so that the literal is not cut at the NUL.
struct TextCase {
    const char* name;
    std::string input;
    std::optional<std::string> expected;
};

} // namespace

// The rows pin the order of the steps. Tags go before references are decoded, so the "<>" that
// comes from "&lt;&gt;" survives. Whitespace collapses after decoding, so
// "&nbsp;a&nbsp;&nbsp;b&nbsp;" gives "a b". A comment is treated like any other tag and ends at
// its first ">", so markup with ">" inside comments needs removingComments first.
TEST(HtmlTextPlainText, RemovesTagsDecodesReferencesOnceAndCollapsesWhitespace)
{
    const TextCase rows[] = {
        {"worked example",
         "<span class='x'>Caf&eacute;<!-- c -->\n   &amp;&nbsp;Band</span>&#x2606;&UNKNOWN;",
         "Café & Band☆&UNKNOWN;"},
        {"tags join their neighbours", "A<br>B", "AB"},
        {"tag spanning lines", "a<span\nclass='x'>b", "ab"},
        {"lone < stays", "1 < 2", "1 < 2"},
        {"a tag ends at its first >", "x<!-- a > b -->y", "x b -->y"},
        {"only tags and whitespace", " <p>\n\t<br/> </p>\u3000", ""},
        {"every named reference",
         "&amp;&lt;&gt;&quot;&apos;|&nbsp;|&rsquo;&lsquo;&rdquo;&ldquo;&ndash;&mdash;&hellip;"
         "&eacute;&aacute;&uuml;&ouml;&auml;&egrave;&copy;&reg;",
         "&<>\"'| |’‘”“–—…éáüöäè©®"},
        {"named references are case-sensitive", "&AMP; &Amp; &Nbsp;", "&AMP; &Amp; &Nbsp;"},
        {"unlisted or malformed references stay", "&foo; &; &#; &#x; &amp",
         "&foo; &; &#; &#x; &amp"},
        {"decimal and hexadecimal", "&#65;&#x41;&#X41;&#12354;&#x1F600;", "AAAあ😀"},
        {"decoded text is not decoded again", "&amp;lt; &#38;amp;", "&lt; &amp;"},
        {"highest code point", "&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
        {"surrogates and values beyond U+10FFFF stay", "&#xD800; &#57343; &#x110000; &#4294967295;",
         "&#xD800; &#57343; &#x110000; &#4294967295;"},
        // Each of these is "A" plus a multiple of 2^32 (or 2^64): no wrapping round.
        {"numbers beyond 32 bits stay", "&#4294967361; &#x100000041; &#18446744073709551681;",
         "&#4294967361; &#x100000041; &#18446744073709551681;"},
        {"U+0000 is decoded", "a&#0;b", "a\0b"s},
        {"runs of whitespace", "  Hello \n\t World  ", "Hello World"},
        {"nbsp between words and at the ends", "&nbsp;a&nbsp;&nbsp;b&nbsp;", "a b"},
        {"no-break and ideographic spaces", "a\u00A0b\u3000c&#x3000;d", "a b c d"},
        {"rarer whitespace", "a\u0085b\u1680c\u2000d\u200Ae\u2028f\u2029g\u202Fh\u205Fi\r\nj",
         "a b c d e f g h i j"},
        {"zero-width space is not whitespace", "a\u200Bb", "a\u200Bb"},
        {"a mark on a space goes with the space", "a \u0301b", "a b"},
    };
    for (const auto& row : rows) {
        // The row name is added to a failure message, since the assertion line is the same for the
        // whole table.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(utf8(HtmlText::plainText(u(row.input))), row.expected);
    }
}

// A comment runs from "<!--" to the first "-->" after it, so "a<!-- x --> y -->b" keeps the second
// "-->" as text. Without an end there is no comment to delete, and the text stays whole.
TEST(HtmlTextRemovingComments, DeletesEachCommentToItsNearestEnd)
{
    const TextCase rows[] = {
        {"two comments", "a<!-- x -->b<!-- y -->c", "abc"},
        {"across lines", "a<!--\n<li>x</li>\n-->b", "ab"},
        {"nearest end", "a<!-- x --> y -->b", "a y -->b"},
        {"unterminated", "a<!-- x", "a<!-- x"},
        {"no comment", "a<b>c", "a<b>c"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(utf8(HtmlText::removingComments(u(row.input))), row.expected);
    }
}

// Whitespace here means the Unicode kind, no-break and ideographic spaces included, but not the
// zero-width space. Whitespace between other characters stays as it is, unlike in plainText, which
// collapses it.
TEST(HtmlTextTrimmed, RemovesWhitespaceCodePointsAtBothEndsOnly)
{
    const TextCase rows[] = {
        {"both ends", " \t\n a b \r\n", "a b"},
        {"no-break and ideographic spaces", "\u00A0\u3000タイトル\u3000", "タイトル"},
        {"inside kept", "a \u3000 b", "a \u3000 b"},
        {"whitespace only", " \u2028\u00A0 ", ""},
        {"empty", "", ""},
        {"zero-width space is not whitespace", "\u200Bx\u200B", "\u200Bx\u200B"},
        // Single code points, unlike the collapse: the space goes and its mark stays.
        {"combining mark on a leading space", " \u0301x", "\u0301x"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // No optional here: trimming gives a string directly, and that string is empty when the
        // text was nothing but whitespace.
        EXPECT_EQ(HtmlText::toUtf8(HtmlText::trimmed(u(row.input))), row.expected);
    }
}

// A character is what a reader sees as one, not a code point or a UTF-16 unit. The two flags are
// four code points and count as 2. In "a\r\nb\n\r" the CR LF pair is one character, but LF
// followed by CR is two, which makes 5.
TEST(HtmlTextCharacters, CountsGraphemeClusters)
{
    const struct {
        const char* name;
        std::string text;
        int32_t count;
    } rows[] = {
        {"empty", "", 0},
        {"ASCII", "Hello", 5},
        {"Japanese", "夜明けのラジオ", 7},
        {"outside the BMP", "𠮷野家", 3},
        {"combining marks", "e\u0301a\u0308\u0301", 2},
        {"ASCII letter then a mark", "ab\u0301c", 3},
        {"dakuten as a combining mark", "か\u3099", 1},
        {"emoji ZWJ sequence", "👨\u200D👩\u200D👧\u200D👦!", 2},
        {"skin tone modifier", "👍🏽", 1},
        {"flags", "🇯🇵🇺🇸", 2},
        {"CR LF", "a\r\nb\n\r", 5},
        {"Hangul jamo", "\u1100\u1161\u11A8", 1},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HtmlText::characterCount(u(row.text)), row.count);
    }
}

TEST(HtmlTextCharacters, LeadingCharactersNeverSplitsACluster)
{
    const struct {
        const char* name;
        std::string text;
        int32_t count;
        std::string expected;
    } rows[] = {
        {"shorter text", "abc", 10, "abc"},
        {"zero", "abc", 0, ""},
        {"negative", "abc", -1, ""},
        {"ASCII", "abcdef", 4, "abcd"},
        {"mark after an ASCII letter", "ab\u0301c", 2, "ab\u0301"},
        {"emoji ZWJ sequence", "x👨\u200D👩\u200D👧y", 2, "x👨\u200D👩\u200D👧"},
        {"flags", "🇯🇵🇺🇸", 1, "🇯🇵"},
        {"CR LF", "a\r\nb", 2, "a\r\n"},
        {"Japanese", "夜明けのラジオ", 3, "夜明け"},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HtmlText::toUtf8(HtmlText::leadingCharacters(u(row.text), row.count)),
                  row.expected);
    }
}

// The limit counts grapheme clusters, not storage. The family emoji takes 8 UTF-16 units, so 220
// of them are 1,760 units and still pass, while 221 plain letters fail.
TEST(HtmlTextIsTrackField, AcceptsOneTo220Characters)
{
    const struct {
        const char* name;
        std::string_view unit;
    } units[] = {
        {"ASCII", "a"},
        {"Japanese, three bytes each", "曲"},
        {"combining mark", "e\u0301"},
        {"emoji ZWJ sequence", "👨\u200D👩\u200D👧"},
    };

    for (const auto& unit : units) {
        SCOPED_TRACE(unit.name);
        EXPECT_TRUE(HtmlText::isTrackField(u(unit.unit)));
        EXPECT_TRUE(HtmlText::isTrackField(u(repeated(unit.unit, 220))));
        // Together with the line above, this fixes the upper bound from both sides: 220 is the
        // last accepted length.
        EXPECT_FALSE(HtmlText::isTrackField(u(repeated(unit.unit, 221))));
    }
    // Empty text is the lower bound's other side: a field needs at least one character.
    EXPECT_FALSE(HtmlText::isTrackField({}));
}

// The result is group 1 of the leftmost match, copied as the text spells it and not as the pattern
// does. No match, a group that took no part, a pattern without a group and a pattern that does not
// compile all give nullopt, so a caller cannot tell them apart. An empty group is a real result.
TEST(HtmlTextFirstCapture, IsCaseInsensitiveWithDotMatchingLineBreaks)
{
    const struct {
        const char* name;
        std::string pattern;
        std::string text;
        std::optional<std::string> expected;
    } rows[] = {
        {"upper-case tag, lazy group across lines", R"(<h4\b[^>]*>(.*?)</h4\s*>)",
         "<H4 class='t'>first\nline</H4 >\n<h4>second</h4>", "first\nline"},
        {"leftmost match", "<b>(\\w+)</b>", "<b>one</b><b>two</b>", "one"},
        {"empty group is a result", "<b>(.*?)</b>", "<B></B>", ""},
        {"no match", "<b>(.*?)</b>", "<i>x</i>", std::nullopt},
        {"group 1 took no part", "(a)|(b)", "b", std::nullopt},
        {"no group 1", "b", "b", std::nullopt},
        {"pattern does not compile", "(<b>", "<b>", std::nullopt},
        {"unicode case folding", "(ΣΟΦΙΑ)", "σοφια", "σοφια"},
        {"\\w includes kana and kanji", R"(^(\w+)$)", "ラジオ局", "ラジオ局"},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(utf8(HtmlText::firstCapture(u(row.pattern), u(row.text))), row.expected);
    }
}

// Unlike firstCapture, matchesPattern turns on neither case folding nor dot-all, so a pattern has
// to ask for them with (?i) or (?s). Character classes are still Unicode ones: \d accepts
// full-width digits, and カ is a word character, so there is no \b between it and "song_info". A
// pattern that does not compile counts as no match.
TEST(HtmlTextPlainMode, HonoursOnlyInlineFlags)
{
    const struct {
        const char* name;
        std::string pattern;
        std::string text;
        bool matches;
    } rows[] = {
        {"case-sensitive", "^abc$", "ABC", false},
        {"inline case-insensitive", "(?i)^abc$", "ABC", true},
        {"dot stops at a line break", "a.b", "a\nb", false},
        {"inline dot-all", "(?s)a.b", "a\nb", true},
        {"^ and $ hold the whole text", "^a$", "a\nb", false},
        {"\\d is any decimal digit", R"(^\d{4}\.\d\d$)", "２０２４.０５", true},
        {"[0-9] is ASCII only", "^[0-9]$", "５", false},
        {"word boundary next to kana", R"(\bsong_info\b)", "カsong_info", false},
        {"pattern does not compile", "^(a$", "a", false},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HtmlText::matchesPattern(u(row.pattern), u(row.text)), row.matches);
    }
}

TEST(HtmlTextPlainMode, RangesAreUtf16PositionsInTheSearchedText)
{
    using HtmlText::Range;
    // The emoji lies outside the BMP and takes two UTF-16 units, so the tag starts at 2, not 1. It
    // is 18 units long and ends at 20, which is where 曲 begins.
    const icu::UnicodeString text = u("😀<div id='block_x'>曲");

    // firstMatchRange returns two nested optionals. The outer one is empty when the search broke
    // off; the inner one is empty when the search finished without a match. This helper insists on
    // a finished search and passes on the inner answer.
    const auto found = [&](const char* pattern) {
        const auto match = HtmlText::firstMatchRange(u(pattern), text);
        EXPECT_TRUE(match) << pattern;
        return match.value_or(std::nullopt);
    };
    // The end of a range is exclusive: 2 + 18 = 20.
    EXPECT_EQ(found("<div[^>]*>"), (Range{2, 20}));
    EXPECT_EQ(found("(?i)<DIV"), (Range{2, 6}));
    EXPECT_EQ(found("<DIV"), std::nullopt);
    // A pattern that does not compile counts as a finished search without a match, not as one that
    // broke off.
    EXPECT_EQ(found("(<div"), std::nullopt);

    EXPECT_EQ(HtmlText::firstOccurrence(u("曲"), text), (Range{20, 21}));
    // The 12 units of the needle start after "<div ", at 2 + 5 = 7, and end at 19.
    EXPECT_EQ(HtmlText::firstOccurrence(u("id='block_x'"), text), (Range{7, 19}));
    // A needle is text, not a pattern.
    EXPECT_EQ(HtmlText::firstOccurrence(u("<div.*>"), text), std::nullopt);
    EXPECT_EQ(HtmlText::firstOccurrence(u("</div>"), text), std::nullopt);
}

// The search goes on after each replaced match, so "aa" in "aaaaa" is replaced twice and one "a"
// is left over. "$1" and "\\0" in a replacement are plain characters. With no match, or a pattern
// that does not compile, the text comes back unchanged.
TEST(HtmlTextReplacingMatches, ReplacesEachMatchLiterally)
{
    const struct {
        const char* name;
        std::string pattern;
        std::string text;
        std::string replacement;
        std::string expected;
    } rows[] = {
        {"removal", "<[^>]*>", "<b>a</b>b<br/>", "", "ab"},
        {"non-overlapping, left to right", "aa", "aaaaa", "-", "--a"},
        {"replacement is not a template", "(a)", "xa", "$1\\0", "x$1\\0"},
        {"no match", "z", "abc", "-", "abc"},
        {"pattern does not compile", "(z", "abc", "-", "abc"},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(utf8(HtmlText::replacingMatches(u(row.pattern), u(row.text), u(row.replacement))),
                  row.expected);
    }
}

// Pages built so that the patterns would try a quadratic number of ways (hours of work): every
// operation must give up and report nothing instead.
TEST(HtmlTextWorkBound, RunawayMatchingCountsAsNoMatch)
{
    // Each opening tag satisfies the first part of the capture pattern, and the lazy group then
    // runs to the end of the text looking for a "</p>" that is not there.
    const icu::UnicodeString unclosedParagraphs = runaway("<p class='nowplaying_txt'>");
    // With no ">" anywhere, each "<" is a fresh start from which [^>]* can run to the end of the
    // text.
    const icu::UnicodeString unclosedTags = runaway("<a");
    const icu::UnicodeString unclosedComments = runaway("<!--");

    // firstCapture reports giving up as nullopt, the same value as for no match.
    EXPECT_EQ(HtmlText::firstCapture(u(R"(<p\b[^>]*\bclass\s*=\s*['"][^'"]*\bnowplaying_txt\b)"
                                       R"([^'"]*['"][^>]*>(.*?)</p\s*>)"),
                                     unclosedParagraphs),
              std::nullopt);
    EXPECT_EQ(HtmlText::firstCapture(u(R"((<[a-z][^>]*\bid\s*=\s*['"]block_nowplaying['"][^>]*>))"),
                                     unclosedTags),
              std::nullopt);
    // The one search whose "no match" can be an answer says that it broke off.
    EXPECT_FALSE(HtmlText::firstMatchRange(
        u(R"((?i)<[a-z][^>]*\bid\s*=\s*['"]block_[^'"]+['"][^>]*>)"), unclosedTags));
    // The greedy .* runs to the end and backs up looking for an x, and does so again from the next
    // "<a".
    EXPECT_FALSE(HtmlText::matchesPattern(u("(?s)<a.*x"), unclosedTags));
    // One saved state per repetition: this overflows the backtrack stack rather than the time.
    EXPECT_FALSE(HtmlText::matchesPattern(u("^(a|<)*b$"), unclosedTags));
    // Giving up must be nullopt here. Returning the text unchanged would look like a finished
    // replacement that found no tags.
    EXPECT_EQ(HtmlText::replacingMatches(u("<[^>]*>"), unclosedTags, {}), std::nullopt);
    // Tag and comment removal scan the text once instead, and leave what never closes.
    EXPECT_EQ(HtmlText::plainText(unclosedTags), unclosedTags);
    // Without a single "-->" nothing is a comment, so the whole input comes back.
    EXPECT_EQ(HtmlText::removingComments(unclosedComments), unclosedComments);
}

TEST(HtmlTextWorkBound, SharedBudgetBoundsASeriesOfSearches)
{
    // However cheap, each search draws on the budget, so a page cannot make the series endless.
    HtmlText::WorkBudget budget;
    // A tiny tag that contains "id", so a search that finishes always finds a match. The loop
    // below can therefore end only by breaking off.
    const icu::UnicodeString tag = u("<div id='x'>");
    int searches = 0;
    // The outer optional is the condition: it turns empty once the budget passed to each search
    // has run out.
    while (HtmlText::firstMatchRange(u("id"), tag, budget)) {
        // The ceiling turns a budget that is never used up into a failed test instead of an
        // endless loop.
        ASSERT_LT(++searches, 100'000);
    }
    // A single small search must not use up the whole budget, or a page could not be searched step
    // by step.
    EXPECT_GT(searches, 1);

    // A runaway search spends the budget, and the next search breaks off at once.
    HtmlText::WorkBudget shared;
    const icu::UnicodeString unclosedTags = runaway("<a");
    EXPECT_FALSE(HtmlText::firstMatchRange(
        u(R"((?i)<[a-z][^>]*\bid\s*=\s*['"]block_[^'"]+['"][^>]*>)"), unclosedTags, shared));
    // This same search succeeds with a fresh budget above, so an empty result here comes from the
    // spent budget and not from the text.
    EXPECT_FALSE(HtmlText::firstMatchRange(u("id"), tag, shared));
}

// The counterpart of the runaway test: the work limit has to be high enough for long pages whose
// tags and comments do close.
TEST(HtmlTextWorkBound, LeavesLargeOrdinaryPagesAlone)
{
    // About 300 KB of ordinary markup and text, with the wanted element at the very end.
    const std::string rows =
        repeated("<li class=\"row\"><a href=\"/song/1\"><span class='t'>夜明けの歌</span>"
                 "<!-- note --></a></li>\n",
                 3'000);
    const icu::UnicodeString page =
        u("<ul>" + rows + "</ul><p class='nowplaying_txt'>14:05 曲名</p>");

    EXPECT_EQ(utf8(HtmlText::firstCapture(u(R"(<p\b[^>]*\bclass\s*=\s*['"][^'"]*)"
                                            R"(\bnowplaying_txt\b[^'"]*['"][^>]*>(.*?)</p\s*>)"),
                                          page)),
              "14:05 曲名");
    const auto text = HtmlText::plainText(page);
    ASSERT_TRUE(text.has_value());
    // Each row leaves the five characters of 夜明けの歌 and one space from its line break, which makes
    // 6. The last paragraph, "14:05 曲名", adds 8.
    EXPECT_EQ(HtmlText::characterCount(*text), 3'000 * 6 + 8);
    const auto uncommented = HtmlText::removingComments(page);
    ASSERT_TRUE(uncommented.has_value());
    // indexOf gives -1 when the needle is absent, so not one of the 3,000 comments may be left.
    EXPECT_EQ(uncommented->indexOf(u("<!--")), -1);
}

// Patterns are compiled into a shared cache and grapheme iterators are kept per thread: parses
// on several threads at once must neither race on them nor see each other's text.
TEST(HtmlTextConcurrency, ParallelCallsGiveTheirOwnResults)
{
    // The outer vector gets its four elements before the threads start and is not resized
    // afterwards. Each thread appends to its own element, so no lock is needed.
    std::vector<std::vector<std::string>> results(4);
    {
        // The inner block matters: std::jthread joins in its destructor, so the threads have
        // finished before the results are read below.
        std::vector<std::jthread> threads;
        for (std::size_t t = 0; t < results.size(); ++t) {
            // The index is captured by value because the loop goes on changing t while the thread
            // runs.
            threads.emplace_back([t, &results] {
                for (int i = 0; i < 200; ++i) {
                    // A word that is unique to the thread and round, so text leaking from another
                    // call shows up in the comparison.
                    const std::string word = std::to_string(t) + "-" + std::to_string(i);
                    // Each thread brings ten patterns of its own and all share the tag pattern.
                    const std::string id = std::to_string(t) + "-" + std::to_string(i % 10);
                    // Pattern and text differ in case and the text holds a line break, so this
                    // relies on firstCapture's case folding and dot-all. For thread 2, round 37,
                    // the id is "2-7" and the captured text is "曲&amp;", a line break and "2-37".
                    const auto captured =
                        HtmlText::firstCapture(u("<b id='" + id + "'>(.*?)</b>"),
                                               u("<B ID='" + id + "'>曲&amp;\n" + word + "</B>"));
                    const auto text = HtmlText::plainText(captured.value_or(icu::UnicodeString()));
                    // A failed parse still stores an entry, so later results keep their index and
                    // the failure is reported at its own round.
                    results[t].push_back(utf8(text).value_or("nothing"));
                }
            });
        }
    }
    for (std::size_t t = 0; t < results.size(); ++t) {
        for (int i = 0; i < 200; ++i) {
            const std::string word = std::to_string(t) + "-" + std::to_string(i);
            // The reference is decoded and the line break becomes one space: round 37 of thread 2
            // gives "曲& 2-37".
            ASSERT_EQ(results[t][static_cast<std::size_t>(i)], "曲& " + word);
        }
    }
}

// The rows cover both sides of the format's limits: the first and last code point of each length,
// overlong forms, surrogates, values above U+10FFFF and sequences cut short. NUL is an ordinary
// valid byte.
TEST(HtmlTextUtf8, IsValidOnlyForWellFormedSequences)
{
    const struct {
        const char* name;
        // Rows hold raw bytes. One of them is split into two literals because a hex escape takes
        // in each hex digit that follows, so an "a" straight after \x9B would become part of the
        // escape.
        std::string bytes;
        bool valid;
    } rows[] = {
        {"empty", "", true},
        {"ASCII with NUL", "a\0b"s, true},
        {"two, three and four bytes", "é曲😀", true},
        {"edges of the ranges", "\u007F\u0080\u07FF\u0800\uD7FF\uE000\uFFFF\U00010000\U0010FFFF",
         true},
        {"overlong slash in two bytes", "\xC0\xAF", false},
        {"overlong in three bytes", "\xE0\x80\xAF", false},
        {"overlong in four bytes", "\xF0\x80\x80\xAF", false},
        {"high surrogate", "\xED\xA0\x80", false},
        {"low surrogate", "\xED\xBF\xBF", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", false},
        {"lone continuation", "a\x80", false},
        {"truncated at the end", "a\xE6\x9B", false},
        {"truncated before ASCII",
         "\xE6\x9B"
         "a",
         false},
        {"invalid bytes", "\xFE\xFF", false},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HtmlText::isValidUtf8(row.bytes), row.valid);
    }
}

// The sample mixes one- to four-byte sequences, joiners and a NUL, which must not end the string
// in either direction.
TEST(HtmlTextUtf8, RoundTripsThroughUnicodeStrings)
{
    const std::string text = "夜明けの&ラジオ☆ 👨\u200D👩\u200D👧 \0 end"s;
    const icu::UnicodeString decoded = HtmlText::fromUtf8(text);

    // Lengths are in UTF-16 units: the three emoji take two units each and the other 18 code
    // points one each, which makes 24.
    EXPECT_EQ(decoded.length(), 24);
    // Ten units come before the first emoji; its pair fills 10 and 11 and the joiner 12, so the
    // second emoji, U+1F469, starts at 13.
    EXPECT_EQ(decoded.char32At(13), 0x1F469);
    EXPECT_EQ(HtmlText::toUtf8(decoded), text);
}

// next takes the position where a character starts and returns the position where it ends, in
// UTF-16 units. Two walkers alive on one thread must not disturb each other's place or text.
TEST(HtmlTextCharacters, StepsAliveTogetherKeepTheirOwnText)
{
    const icu::UnicodeString outer = u("か\u3099き\u3099く\u3099");
    const icu::UnicodeString inner = u("e\u0301\u0301x");
    HtmlText::CharacterSteps outerSteps(outer);
    // A kana and its combining dakuten are one character of two units, so the outer boundaries are
    // 2, 4 and 6.
    EXPECT_EQ(outerSteps.next(0), 2);
    {
        HtmlText::CharacterSteps innerSteps(inner);
        // One letter with two marks is a single character of three units. The outer text has no
        // boundary at 3, so a mix-up would show.
        EXPECT_EQ(innerSteps.next(0), 3);
        // Interleaved with the inner steps, the outer ones still walk their own text.
        EXPECT_EQ(outerSteps.next(2), 4);
        EXPECT_EQ(innerSteps.next(3), 4);
    }
    // The inner steps are destroyed by now, and the outer ones must still work.
    EXPECT_EQ(outerSteps.next(4), 6);
}

namespace {

// The engine's memory, failing on demand.
std::atomic<bool> failAllocations = false;

// Stands in for the engine's malloc. While the flag is set it returns null, which is how an
// allocator reports that memory has run out. The context argument is not used.
void* U_CALLCONV allocate(const void*, size_t size)
{
    return failAllocations ? nullptr : std::malloc(size);
}

void* U_CALLCONV reallocate(const void*, void* memory, size_t size)
{
    // On a forced failure the old block is left untouched and still belongs to the caller, just as
    // when realloc itself fails.
    return failAllocations ? nullptr : std::realloc(memory, size);
}

void U_CALLCONV release(const void*, void* memory)
{
    // Ignores the flag, so memory can still be given back while new allocations fail.
    std::free(memory);
}

// Allocations fail for as long as an object of this type lives. The destructor clears the flag
// however the scope is left. Instances must not be nested, because the inner one's end would
// switch failing off for the outer one too.
struct FailingAllocations {
    FailingAllocations() { failAllocations = true; }

    ~FailingAllocations() { failAllocations = false; }
};

} // namespace

TEST(HtmlTextMemory, RunningOutOfMemoryIsAFailedOperationNotAnAbortOrABadPattern)
{
    UErrorCode status = U_ZERO_ERROR;
    // The functions are installed for the whole process and stay installed after this test. With
    // the flag clear they simply pass on to malloc, realloc and free.
    u_setMemoryFunctions(nullptr, &allocate, &reallocate, &release, &status);
    ASSERT_TRUE(U_SUCCESS(status));

    // The inputs are built before allocations start to fail, because building them may need memory
    // itself.
    const icu::UnicodeString references = u(repeated("&amp;&#x41;", 200));
    // No other search here uses this pattern, so it cannot already be in the cache of compiled
    // patterns and its first compilation has to happen while memory is failing.
    const icu::UnicodeString pattern = u("(?i)<never-compiled-before id='[0-9]+'>");
    // The tag is 30 units long, so the final search, run with memory back, must give the range 0
    // to 30.
    const icu::UnicodeString tag = u("<NEVER-COMPILED-BEFORE id='7'>");
    {
        const FailingAllocations failing;
        EXPECT_EQ(HtmlText::plainText(references), std::nullopt);
        // The search broke off; it did not find that nothing matches.
        EXPECT_FALSE(HtmlText::firstMatchRange(pattern, tag).has_value());
    }
    // The same call that failed above now decodes all 200 pairs, so the failure left nothing
    // behind that spoils later calls.
    EXPECT_EQ(utf8(HtmlText::plainText(references)), repeated("&A", 200));
    // Memory running out did not make the pattern one that does not compile.
    EXPECT_EQ(HtmlText::firstMatchRange(pattern, tag), (HtmlText::Range{0, 30}));
}
