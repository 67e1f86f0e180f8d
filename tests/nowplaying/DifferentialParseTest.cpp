// SPDX-License-Identifier: MIT
// The parsers search a page only where a match can lie; here each of them is held against the
// same steps run with every pattern over the whole text, on many pages built at random from the
// pieces that decide where a match lies.
#include "Fixtures.h"
#include "HtmlText.h"
#include "LivePages.h"
#include "RadioPageParser.h"
#include "StationPages.h"
#include "TagSearch.h"

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>

namespace {

// The figure pattern in wholeJWave spells this host out again with its dots escaped, so the two
// must change together. Otherwise the parser and the reference would disagree on every page with a
// cover.
const std::string coverHost = "cdn.j-wave.co.jp";
// The result each reference parser returns when a required element is missing or a field fails its
// check. It is compared with the parser's result by value, so the kind of failure counts too.
const ParseResult format = StationPages::formatFailure;

// ---- The steps with the patterns over whole texts, with no work bound ----

struct Found {
    // Positions are UTF-16 units in the searched text, with the end exclusive. They must go
    // through byteOffset before they can be compared with the byte ranges of TagSearch.
    int32_t start;
    int32_t end;
    // Group 1, or nothing when the pattern has no group or the group took no part in the match.
    std::optional<icu::UnicodeString> group;
};

// Compiled once: case closure makes compiling the class patterns costly.
const icu::RegexPattern& compiled(const icu::UnicodeString& pattern, uint32_t flags)
{
    // The flags belong to the key because the same pattern text compiles to a different pattern
    // under other flags. The patterns are held by pointer and never removed, so a returned
    // reference stays valid for the whole run.
    static std::map<std::pair<std::string, uint32_t>, std::unique_ptr<icu::RegexPattern>> cache;
    // Indexing creates an empty entry on first use, which the test below then fills.
    auto& entry = cache[{HtmlText::toUtf8(pattern), flags}];
    if (!entry) {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        entry.reset(icu::RegexPattern::compile(pattern, flags, parseError, status));
        EXPECT_TRUE(U_SUCCESS(status));
    }
    return *entry;
}

// Runs one pattern over the whole text and returns its leftmost match, with no narrowing
// beforehand. This is the yardstick that the reference parsers and expectEachSearchAgrees both
// rest on.
std::optional<Found> wholeSearch(const icu::UnicodeString& pattern, uint32_t flags,
                                 const icu::UnicodeString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to the text without copying it, so the text must outlive it. That holds
    // here because the caller owns the text for the whole call.
    std::unique_ptr<icu::RegexMatcher> matcher(compiled(pattern, flags).matcher(text, status));
    if (!matcher->find(status)) {
        return std::nullopt;
    }
    Found found{matcher->start(status), matcher->end(status), std::nullopt};
    // The group count is checked first because asking for group 1 of a pattern without groups
    // would set an error status. A start of -1 means the group exists but matched nothing.
    if (matcher->groupCount() >= 1 && matcher->start(1, status) >= 0) {
        found.group = matcher->group(1, status);
    }
    EXPECT_TRUE(U_SUCCESS(status));
    return found;
}

// Returns group 1 under the flags used for extraction. No match and a match without the group both
// come back as nothing, so callers need a single check.
std::optional<icu::UnicodeString> capture(const char16_t* pattern, const icu::UnicodeString& text)
{
    const auto found = wholeSearch(pattern, HtmlText::extractionFlags, text);
    return found ? found->group : std::nullopt;
}

// Finds the pattern anywhere in the text and compares case exactly, so callers anchor it with ^
// and $. A $ would also match before a final line break, but the texts passed here come from
// referencePlainText, which leaves no white space at the end.
bool matches(const char16_t* pattern, const icu::UnicodeString& text)
{
    return wholeSearch(pattern, 0, text).has_value();
}

// Runs without flags, so a pattern whose dot must cross line breaks carries (?s) itself. With the
// comment pattern, "a<!-- b -->c<!-- d" becomes "ac<!-- d": the unclosed comment stays.
icu::UnicodeString removeAll(const char16_t* pattern, const icu::UnicodeString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(compiled(pattern, 0).matcher(text, status));
    return matcher->replaceAll(u"", status);
}

// Gives the character for the text between & and ;, or nothing when the reference is to stay in
// the text as written. The name must not be empty, which the pattern in referencePlainText
// ensures.
std::optional<UChar32> referenceValue(const std::string& name)
{
    // Names are looked up with their case, so "AMP" is unknown. Mapping nbsp to a plain space
    // gives the same final text as U+00A0 would, since referencePlainText turns both into one
    // space.
    static const std::map<std::string, UChar32> named = {
        {"amp", 0x26},      {"lt", 0x3C},      {"gt", 0x3E},      {"quot", 0x22},
        {"apos", 0x27},     {"nbsp", 0x20},    {"rsquo", 0x2019}, {"lsquo", 0x2018},
        {"rdquo", 0x201D},  {"ldquo", 0x201C}, {"ndash", 0x2013}, {"mdash", 0x2014},
        {"hellip", 0x2026}, {"eacute", 0xE9},  {"aacute", 0xE1},  {"uuml", 0xFC},
        {"ouml", 0xF6},     {"auml", 0xE4},    {"egrave", 0xE8},  {"copy", 0xA9},
        {"reg", 0xAE},
    };
    if (name[0] != '#') {
        const auto found = named.find(name);
        return found == named.end() ? std::nullopt : std::optional(found->second);
    }
    const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
    // Skips "#x" or "#": "#x4a" leaves "4a", read in base 16 as J, and "#65" leaves "65", read in
    // base 10 as A.
    const std::string digits = name.substr(hex ? 2 : 1);
    // Twelve digits fit in 64 bits even in hexadecimal, so stoull below cannot overflow and throw.
    // Leading zeros count towards the limit, so a longer run stays in the text even when its value
    // is small.
    if (digits.empty() || digits.size() > 12) {
        return std::nullopt;
    }
    const unsigned long long value = std::stoull(digits, nullptr, hex ? 16 : 10);
    // Surrogates and values past the last code point are no characters, so such references stay as
    // text. Zero passes, and "&#0;" becomes U+0000.
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return std::nullopt;
    }
    return static_cast<UChar32>(value);
}

// Works in three passes whose order matters: tags go first, then references are decoded, then
// white space is collapsed. Because tags go first, "&lt;b&gt;" ends as the visible text "<b>" and
// is not removed as a tag.
icu::UnicodeString referencePlainText(const icu::UnicodeString& html)
{
    // The class [^>] also crosses line breaks, so a tag may span lines. A "<" with no ">" after it
    // stays in the text.
    const icu::UnicodeString tagFree = removeAll(u"<[^>]*>", html);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(
        compiled(u"&(#(?:[xX][0-9A-Fa-f]+|[0-9]+)|[A-Za-z]+);", 0).matcher(tagFree, status));
    // The matches are gathered before anything is replaced, since their positions refer to
    // tagFree.
    std::vector<std::pair<int32_t, int32_t>> found;
    while (matcher->find(status)) {
        found.emplace_back(matcher->start(status), matcher->end(status));
    }
    icu::UnicodeString decoded = tagFree;
    // Replacing from the last match to the first keeps the earlier positions right while the text
    // shrinks. Decoded text is not searched again, so "&amp;lt;" becomes "&lt;" and not "<".
    for (auto match = found.rbegin(); match != found.rend(); ++match) {
        // Drops the & and the ;. For "&amp;" found at 0 to 5, the name starts at 1 and is 3 units
        // long.
        const std::string name = HtmlText::toUtf8(
            icu::UnicodeString(tagFree, match->first + 1, match->second - match->first - 2));
        if (const auto value = referenceValue(name)) {
            decoded.replace(match->first, match->second - match->first, *value);
        }
    }
    icu::UnicodeString collapsed;
    bool pending = false;
    // The first code point of each step decides whether the step counts as white space, and the
    // rest of the step is kept or dropped with it.
    HtmlText::CharacterSteps steps(decoded);
    for (int32_t at = 0; at < decoded.length();) {
        const int32_t end = steps.next(at);
        if (u_hasBinaryProperty(decoded.char32At(at), UCHAR_WHITE_SPACE)) {
            // A space is owed only once some text has been written, which drops leading white
            // space. An owed space is written just before the next text, so trailing white space
            // drops out too: " a \n b " becomes "a b".
            pending = !collapsed.isEmpty();
        } else {
            if (pending) {
                collapsed.append(u' ');
                pending = false;
            }
            collapsed.append(decoded, at, end - at);
        }
        at = end;
    }
    return collapsed;
}

// Builds the successful result from fields already cleaned and checked by the caller. The cover is
// left out for the stations whose pages are not searched for one.
ParseResult track(const icu::UnicodeString& title, const icu::UnicodeString& artist,
                  const icu::UnicodeString& time, std::optional<std::string> cover = std::nullopt)
{
    return RadioTrack{HtmlText::toUtf8(title), HtmlText::toUtf8(artist), HtmlText::toUtf8(time),
                      std::move(cover)};
}

// Cuts the page down in stages: the now-playing tag, the block after it, and then the parts before
// and after the song_info tag. The cover is sought before that tag and the title, artist and time
// after it, so a heading ahead of song_info is not taken as the title.
ParseResult wholeJWave(const std::string& utf8)
{
    const icu::UnicodeString page = HtmlText::fromUtf8(utf8);
    // Group 1 spans the whole tag, so its length also tells where the tag ends.
    const auto tag = capture(uR"((<[a-z][^>]*\bid\s*=\s*['"]block_nowplaying['"][^>]*>))", page);
    if (!tag) {
        return format;
    }
    // Finding the tag again by its text gives the position of the match. An earlier copy of the
    // same text would itself have matched the pattern, and the search returns the leftmost match.
    const int32_t tagStart = page.indexOf(*tag);
    // Starts after the tag, or the search for the next block would find this block's own id.
    const icu::UnicodeString rest(page, tagStart + tag->length());
    // The id needs at least one character after "block_", so a tag with the bare id "block_" does
    // not end the block.
    const auto next =
        wholeSearch(uR"((?i)<[a-z][^>]*\bid\s*=\s*['"]block_[^'"]+['"][^>]*>)", 0, rest);
    // Without a next block, the text runs on to the end of the page before leadingCharacters cuts
    // it.
    const icu::UnicodeString block = HtmlText::leadingCharacters(
        icu::UnicodeString(rest, 0, next ? next->start : rest.length()), 24000);
    const auto songInfo =
        capture(uR"((<[a-z][^>]*\bclass\s*=\s*['"][^'"]*\bsong_info\b[^'"]*['"][^>]*>))", block);
    if (!songInfo) {
        return format;
    }
    const int32_t infoStart = block.indexOf(*songInfo);
    // The head ends where the song_info tag starts and the details begin where it ends, so neither
    // part holds the tag itself.
    const icu::UnicodeString head(block, 0, infoStart);
    const icu::UnicodeString details(block, infoStart + songInfo->length());
    const auto title = capture(uR"(<h4\b[^>]*>(.*?)</h4\s*>)", details);
    const auto artist = capture(
        uR"(<p\b[^>]*\bclass\s*=\s*['"][^'"]*\btxt_artist\b[^'"]*['"][^>]*>(.*?)</p\s*>)", details);
    // The \b after "time" also holds before a hyphen, so the class "time-now" counts as a time,
    // while "times" does not.
    const auto time = capture(
        uR"(<p\b[^>]*\bclass\s*=\s*['"][^'"]*\btime\b[^'"]*['"][^>]*>(.*?)</p\s*>)", details);
    if (!title || !artist || !time) {
        return format;
    }
    const icu::UnicodeString cleanTitle = referencePlainText(*title);
    const icu::UnicodeString cleanArtist = referencePlainText(*artist);
    const icu::UnicodeString cleanTime = referencePlainText(*time);
    // The checks run on the cleaned text, so a title made of nothing but tags and spaces is judged
    // as empty text. Hours run to 29 here: 29:59 passes and 30:00 makes the whole page a format
    // failure.
    if (!HtmlText::isTrackField(cleanTitle) || !HtmlText::isTrackField(cleanArtist) ||
        !matches(u"^(?:[01]?[0-9]|2[0-9]):[0-5][0-9]$", cleanTime)) {
        return format;
    }
    // The URL must use https and end in exactly 40 hexadecimal digits before the closing bracket.
    // The buffer handed to capture belongs to this string, so the string must stay unchanged
    // during the call.
    icu::UnicodeString figure =
        uR"(<figure\b[^>]*\bstyle\s*=\s*['"][^'"]*?background-image\s*:\s*url\(\s*(https://cdn\.j-wave\.co\.jp/image/[A-Fa-f0-9]{40})\s*\))";
    // Comments are removed first, so a figure inside a comment gives no cover.
    const auto url = capture(figure.getTerminatedBuffer(), removeAll(u"(?s)<!--.*?-->", head));
    // A missing cover is no failure: the track is returned without one.
    return track(cleanTitle, cleanArtist, cleanTime,
                 url ? std::optional(HtmlText::toUtf8(*url)) : std::nullopt);
}

// Finds the one paragraph that holds both fields, then looks for the time and the song inside it
// alone. The title and artist share a single link and are split at a full-width slash.
ParseResult wholeTokyoFM(const std::string& utf8)
{
    const icu::UnicodeString page = HtmlText::fromUtf8(utf8);
    const auto line = capture(
        uR"(<p\b[^>]*\bclass\s*=\s*['"][^'"]*\bnowplaying_txt\b[^'"]*['"][^>]*>(.*?)</p\s*>)",
        page);
    if (!line) {
        return format;
    }
    // Searching the captured line and not the page keeps a time or song elsewhere on the page from
    // being paired with this paragraph.
    const auto time = capture(
        uR"(<span\b[^>]*\bclass\s*=\s*['"][^'"]*\bnowplaying_time\b[^'"]*['"][^>]*>(.*?)</span\s*>)",
        *line);
    const auto song = capture(
        uR"(<a\b[^>]*\bclass\s*=\s*['"][^'"]*\bnowplaying_song\b[^'"]*['"][^>]*>(.*?)</a\s*>)",
        *line);
    if (!time || !song) {
        return format;
    }
    // Keeps the start of a range and drops the rest: "14:05 - 14:09" gives "14:05", and a plain
    // "9:05" passes as it is. "25:61" fails because minutes stop at 59.
    const auto airedAt =
        capture(uR"(^((?:[01]?[0-9]|2[0-9]):[0-5][0-9])(?:\s*-.*)?$)", referencePlainText(*time));
    if (!airedAt) {
        return format;
    }
    const icu::UnicodeString cleanSong = referencePlainText(*song);
    // The first slash divides the text, so any later one stays in the artist: "A／B／C" gives the
    // title "A" and the artist "B／C".
    const int32_t slash = cleanSong.indexOf(u'\uFF0F');
    if (slash < 0) {
        return format;
    }
    const icu::UnicodeString title = HtmlText::trimmed(icu::UnicodeString(cleanSong, 0, slash));
    // The slash U+FF0F is one UTF-16 unit, so the artist starts at slash + 1. In "Song ／ Artist"
    // the slash is at 5, and trimming removes the spaces on both sides of it.
    const icu::UnicodeString artist = HtmlText::trimmed(icu::UnicodeString(cleanSong, slash + 1));
    // Checked after trimming, since a slash at either end of the text leaves one side empty.
    if (!HtmlText::isTrackField(title) || !HtmlText::isTrackField(artist)) {
        return format;
    }
    return track(title, artist, *airedAt);
}

// Narrows from the list to its first item and then to that item's four fields. It is the one
// reference parser with two kinds of failure: an empty list is reported as no recent tracks, and
// any other mismatch as a format failure.
ParseResult wholeInterFM(const std::string& utf8)
{
    const icu::UnicodeString page = HtmlText::fromUtf8(utf8);
    // The lookarounds count a hyphen as part of the class name. With \b in their place,
    // "music-search__music-list--sp" would be taken for this list.
    const auto list = capture(
        uR"(<ul\b[^>]*\bclass\s*=\s*['"][^'"]*(?<![\w-])music-search__music-list(?![\w-])[^'"]*['"][^>]*>(.*?)</ul\s*>)",
        page);
    if (!list) {
        return format;
    }
    // Comments are removed after the list is cut out, so a closing tag inside a comment still ends
    // the list. An item inside a comment is gone before the item search below.
    const icu::UnicodeString content = removeAll(u"(?s)<!--.*?-->", *list);
    // A list that holds just white space or comments counts as empty. This test must come before
    // the item search, which would turn the same page into a format failure.
    if (HtmlText::trimmed(content).isEmpty()) {
        return std::unexpected(RadioSource::Failure::noRecentTracks());
    }
    // The first item alone is read. If one of its fields is missing, the page fails and no later
    // item is tried.
    const auto item = capture(
        uR"(<li\b[^>]*\bclass\s*=\s*['"][^'"]*(?<![\w-])music-list__item(?![\w-])[^'"]*['"][^>]*>(.*?)</li\s*>)",
        content);
    if (!item) {
        return format;
    }
    const auto date = capture(
        uR"(<span\b[^>]*\bclass\s*=\s*['"][^'"]*(?<![\w-])music-list__date(?![\w-])[^'"]*['"][^>]*>(.*?)</span\s*>)",
        *item);
    const auto time = capture(
        uR"(<span\b[^>]*\bclass\s*=\s*['"][^'"]*(?<![\w-])music-list__time(?![\w-])[^'"]*['"][^>]*>(.*?)</span\s*>)",
        *item);
    const auto title = capture(
        uR"(<h3\b[^>]*\bclass\s*=\s*['"][^'"]*(?<![\w-])music-list__title(?![\w-])[^'"]*['"][^>]*>(.*?)</h3\s*>)",
        *item);
    const auto artist = capture(
        uR"(<h4\b[^>]*\bclass\s*=\s*['"][^'"]*(?<![\w-])music-list__artist(?![\w-])[^'"]*['"][^>]*>(.*?)</h4\s*>)",
        *item);
    if (!date || !time || !title || !artist) {
        return format;
    }
    const icu::UnicodeString cleanTitle = referencePlainText(*title);
    const icu::UnicodeString cleanArtist = referencePlainText(*artist);
    const icu::UnicodeString cleanTime = referencePlainText(*time);
    // The date is checked for its form and then dropped. \d accepts digits of any script but [0-9]
    // does not, so "２０２６.０１.３１" passes the year and fails at the month. Hours stop at 23 here, so
    // 24:00 is refused, unlike on the other two stations.
    if (!HtmlText::isTrackField(cleanTitle) || !HtmlText::isTrackField(cleanArtist) ||
        !matches(uR"(^\d{4}\.(?:0[1-9]|1[0-2])\.(?:0[1-9]|[12]\d|3[01])$)",
                 referencePlainText(*date)) ||
        !matches(u"^(?:[01]?[0-9]|2[0-3]):[0-5][0-9]$", cleanTime)) {
        return format;
    }
    return track(cleanTitle, cleanArtist, cleanTime);
}

// ---- Generated pages ----

// Characters that fold to ASCII letters, so that a search comparing bytes must not miss them.
const std::vector<std::string> foldingCharacters = {"\u212A", "\u017F", "\uFB06",
                                                    "\u00DF", "\u0130", "\uFB01"};

// Joins `count` pieces drawn with repetition; a count of 0 gives an empty page. The pieces depend
// on the generator's state alone, so a reported seed builds the same page again. The list must not
// be empty, as its size is the divisor.
std::string randomPage(std::mt19937& random, const std::vector<std::string>& pieces, int count)
{
    std::string page;
    for (int i = 0; i < count; ++i) {
        page += pieces[random() % pieces.size()];
    }
    return page;
}

// Holds tags that match, lookalikes with the id in the wrong place, and loose quotes and brackets
// that can merge neighbouring pieces into one tag. Adding, removing or reordering entries changes
// the page that each seed builds.
const std::vector<std::string> jWavePieces = {
    "<div id='block_nowplaying'>",
    "<DIV ID=\"BLOCK_NOWPLAYING\" class='x'>",
    "<div id='bloc\u212A_nowplaying'>",
    "Skip to block_nowplaying",
    "<a href='#block_nowplaying'>",
    "<a data-x='block_nowplaying' title='a>b'>",
    "<section id='block_nowplayinx' _nowplaying>",
    "<div class='block_nowplaying'>",
    "<div id='block_onair'>",
    "<div id='bloc\u212A_next'>",
    "<p id=\"block_x>y\">",
    "<div id='block_'>",
    "<a <a ",
    "<script>var id = 'block_nowplaying', n=d.id='block_x';for(i=0;i<n;i++)",
    "{\"id\":\"block_nowplaying\",\"class\":\"song_info\"}",
    "<div ID\u3000=\u00A0\"block_nowplaying\">",
    "<div data-id='block_nowplaying'>",
    "<div claß='song_info'>",
    "<div CLAſS\n=\n'song_info'>",
    "<p class='txt_arti\uFB06'>Ligature</p>",
    "<p class='\u017Fong_info'>",
    "<!-- <div id='block_nowplaying'> -->",
    "<!--",
    "-->",
    "'",
    "\"",
    ">",
    "<",
    " text ",
    "\u3000曲\n",
    "<div class='song_info'>",
    "<div class='box \u017Fong_info'>",
    "<div class='song_info x>y'>",
    "<p class='song_infos'>",
    "<h4>Title &amp; One</h4>",
    "<H4 class='t'>Other\nTitle</H4 >",
    "<h4>",
    "</h4>",
    "<p class='txt_artist'>An  Artist</p>",
    "<p class='sub txt_artist'>Second</p>",
    "<p class='time'>14:38</p>",
    "<p class='time-now'> 9:05 </p>",
    "<p class='time'>30:00</p>",
    "</p>",
    "<figure style='background-image: url(https://cdn.j-wave.co.jp/image/"
    "0123456789abcdef0123456789abcdef01234567)'></figure>",
    "</div>",
};

// "nowplaying_songs" is a near miss, since no word boundary follows "song" in it. The closing tag
// with U+3000 is a real one to the patterns, because \s matches that space.
const std::vector<std::string> tokyoFMPieces = {
    "<p class='nowplaying_txt'>",
    "<P CLASS=\"NOWPLAYING_TXT ON\">",
    "<p class='x>y nowplaying_txt'>",
    "<p data-x='nowplaying_txt'>",
    "<p <p class='nowplaying_txt' class='></p>nowplaying_txt'>",
    "<div class='nowplaying_txt'>",
    "<span class='nowplaying_time'>14:05 - 14:09</span>",
    "<\u017Fpan class='nowplaying_time'><b>9:05</b></\u017Fpan>",
    "<span class='nowplaying_time'>",
    "</span>",
    "<a class='nowplaying_song' href='#'>Song ／ Artist</a>",
    "<a class='nowplaying_song'>T&amp;U／V</A>",
    "<a class='nowplaying_songs'>No／Match</a>",
    "<a ",
    "</a>",
    "<script>t={\"class\":\"nowplaying_txt\"};if(a<b)",
    "<p clasß = 'nowplaying_txt'>",
    "<p x-class='nowplaying_txt'>",
    "</p>",
    "</P >",
    "</p\u3000>",
    "<!-- x -->",
    "'",
    "\"",
    ">",
    "<",
    " 曲 ",
};

// The names with "--sp", "--new" and "js-" try the hyphen rule of the lookarounds. The item
// followed by U+0301 tries the same rule for combining marks, which \w includes.
const std::vector<std::string> interFMPieces = {
    "<ul class='music-search__music-list'>",
    "<UL CLASS=\"x music-search__music-list\">",
    "<ul class='music-search__music-list--sp'>",
    "<ul class='a>b music-search__music-list'>",
    "<ul <ul class='music-search__music-list' class='></ul>music-search__music-list'>",
    "</ul>",
    "</UL\n>",
    "<!--",
    "-->",
    "<!-- <li class='music-list__item'> -->",
    "<li class='music-list__item'>",
    "<li class='music-list__item--new'>",
    "<li class='js-music-list__item'>",
    "</li>",
    "<script>var c = 'music-search__music-list';if(i<n)",
    "<ul CLASS\t=\t\"music-search__music-list\">",
    "<ul class:'music-search__music-list'>",
    "<ul class='mu\u017Fic-search__music-li\uFB06'>",
    "<li class='music-li\uFB05__item'>",
    "<li class='x music-list__item\u0301'>",
    "<span class='music-list__date'>2026.12.22</span>",
    "<span class='music-list__date'>２０２６.０１.３１</span>",
    "<span class='music-list__time'>9:58</span>",
    "<span class='music-list__time'>24:00</span>",
    "<\u017Fpan class='music-list__time'>23:59</\u017Fpan>",
    "<h3 class='music-list__title'>First &#x2606; Song</h3>",
    "<h4 class='music-list__artist'>Nora\u00A0Vale</h4>",
    "<h4 class='music-list__artist'>",
    "</h4>",
    "'",
    "\"",
    ">",
    "<",
    "\n  ",
};

// The page's elements in their order, each slot one of its variants (near misses among them),
// with a few random pieces between any two.
struct PageShape {
    std::vector<std::string> noise;
    // Every slot needs at least one variant, because shapedPage divides by the slot's size. An
    // empty string stands for leaving the element out.
    std::vector<std::vector<std::string>> slots;
};

std::string shapedPage(std::mt19937& random, const PageShape& shape)
{
    std::string page;
    for (const auto& slot : shape.slots) {
        // The value of random() % 4 / 2 is 0, 0, 1 or 1, so half of the gaps hold one piece of
        // noise and the others none.
        page += randomPage(random, shape.noise, static_cast<int>(random() % 4 / 2));
        // The first variant is the one that parses, and is taken half the time.
        page += slot[random() % 2 == 0 ? 0 : random() % slot.size()];
    }
    return page + randomPage(random, shape.noise, static_cast<int>(random() % 3));
}

// The slots follow the order wholeJWave relies on: the figure stands before song_info, the fields
// after it and the next block last. The shape copies jWavePieces when it is built, so that list
// must be defined above it.
const PageShape jWaveShape{
    jWavePieces,
    {
        {"<div id='block_nowplaying'>", "<div id='bloc\u212A_nowplaying' data='x>y'>",
         "<A HREF='#' ID=\"Block_NowPlaying\">", "Skip to block_nowplaying"},
        {"<figure style='background-image: url(https://cdn.j-wave.co.jp/image/"
         "0123456789abcdef0123456789abcdef01234567)'></figure>",
         "", "<!-- <div id='block_x'> -->"},
        {"<div class='song_info'>", "<div class='box SONG_INFO'>", "<p class='song_infos'>"},
        {"<h4>Title &amp; One</h4>", "<H4 class='t'>Other\nTitle</H4 >", "<h4></h4>"},
        {"<p class='txt_artist'>An  Artist</p>", "<p class='x txt_artist'>Two</P>", ""},
        {"<p class='time'>14:38</p>", "<p class='time-now'> 9:05 </p>", "<p class='time'>30:00"},
        {"<div id='block_onair'>", "", "<div id=\"bloc\u212A_next\">"},
    },
};

// The variants "25:61" and "No slash" have the right tags but text that fails its check. Leaving
// out the last slot leaves the paragraph open unless the noise happens to close it.
const PageShape tokyoFMShape{
    tokyoFMPieces,
    {
        {"<p class='nowplaying_txt'>", "<P CLASS=\"NOWPLAYING_TXT ON\">",
         "<p class='x>y nowplaying_txt'>", "<p data-x='nowplaying_txt'>"},
        {"<span class='nowplaying_time'>14:05 - 14:09</span>",
         "<\u017Fpan class='nowplaying_time'><b>9:05</b></\u017Fpan>",
         "<span class='nowplaying_time'>25:61</span>"},
        {"<a class='nowplaying_song' href='#'>Song ／ Artist</a>",
         "<a class='nowplaying_song'>T&amp;U／V</A>", "<a class='nowplaying_song'>No slash</a>"},
        {"</p>", "</P >", "</p\u3000>", ""},
    },
};

// Most slots pair the plain element with one that differs in case, letters or class name. The
// title without a closing tag and the empty closing slots let a lazy match run on into later
// markup, where both sides must still stop at the same place.
const PageShape interFMShape{
    interFMPieces,
    {
        {"<ul class='music-search__music-list'>", "<UL CLASS=\"x music-search__music-list\">",
         "<ul class='a>b music-search__music-list'>", "<ul class='music-search__music-list--sp'>"},
        {"<li class='music-list__item'>", "<li class='x music-list__item music-list__item--new'>",
         "<li class='js-music-list__item'>", "<!-- x -->"},
        {"<span class='music-list__date'>2026.12.22</span>",
         "<span class='music-list__date'>２０２６.０１.３１</span>",
         "<span class='music-list__date'>2026.13.01</span>"},
        {"<span class='music-list__time'>9:58</span>",
         "<\u017Fpan class='music-list__time'>23:59</\u017Fpan>",
         "<span class='music-list__time'>24:00</span>"},
        {"<h3 class='music-list__title'>First &#x2606; Song</h3>",
         "<h3 class='music-list__title'>"},
        {"<h4 class='music-list__artist'>Nora\u00A0Vale</h4>", ""},
        {"</li>", ""},
        {"</ul>", "</UL\n>", ""},
    },
};

// Runs both functions on the same pages and compares the complete results: fields, cover and kind
// of failure. Plain function pointers are enough because the callers pass functions or lambdas
// that capture nothing.
void expectSameAsWholeText(const PageShape& shape, ParseResult (*parse)(const std::string&),
                           ParseResult (*whole)(const std::string&))
{
    int differences = 0;
    // Counts the pages that the reference parses, not the parser, so the bounds at the end judge
    // the generated pages themselves.
    int tracks = 0;
    // Stops at the fifth difference, so one broken rule does not print thousands of pages.
    for (unsigned seed = 0; seed < 4000 && differences < 5; ++seed) {
        std::mt19937 random(seed);
        // Even seeds build a page in the station's order, which often parses. Odd seeds join 4 to
        // 27 loose pieces, which seldom do but reach odd combinations.
        std::string page =
            seed % 2 == 0 ? shapedPage(random, shape)
                          : randomPage(random, shape.noise, 4 + static_cast<int>(random() % 24));
        // Every seventh seed gets a folding character at any byte offset, the end included. The
        // offset may fall inside a multi-byte character, so both sides also have to treat broken
        // UTF-8 alike.
        if (seed % 7 == 0) {
            page.insert(random() % (page.size() + 1),
                        foldingCharacters[random() % foldingCharacters.size()]);
        }
        const ParseResult expected = whole(page);
        const ParseResult actual = parse(page);
        tracks += expected.has_value() ? 1 : 0;
        // Two failures are equal only if they are of the same kind, so a page that both sides
        // refuse is still a real comparison.
        if (actual != expected) {
            ++differences;
            ADD_FAILURE() << "seed " << seed << ": " << page
                          << "\n  whole text: " << testing::PrintToString(expected)
                          << "\n  parser: " << testing::PrintToString(actual);
        }
    }
    // The pieces must make both outcomes common, or the comparison proves little.
    EXPECT_GT(tracks, 100);
    EXPECT_LT(tracks, 3800);
}

} // namespace

TEST(DifferentialParse, JWaveParserAgreesWithThePatternsOverTheWholePage)
{
    // The lambda adds the cover host without capturing it, since coverHost has namespace scope. A
    // capture would stop it from converting to the function pointer expected here.
    expectSameAsWholeText(
        jWaveShape, [](const std::string& page) { return parseJWave(page, coverHost); },
        wholeJWave);
}

TEST(DifferentialParse, TokyoFMParserAgreesWithThePatternsOverTheWholePage)
{
    expectSameAsWholeText(
        tokyoFMShape, [](const std::string& page) { return parseTokyoFM(page); }, wholeTokyoFM);
}

TEST(DifferentialParse, InterFMParserAgreesWithThePatternsOverTheWholePage)
{
    // A page with an empty list has its own failure here, so a parser that reported it as a format
    // failure would show up as a difference.
    expectSameAsWholeText(
        interFMShape, [](const std::string& page) { return parseInterFM(page); }, wholeInterFM);
}

TEST(DifferentialParse, FixturesParseAsWithThePatternsOverTheWholePage)
{
    // Indexed below by the station's numeric value, so the entries must stand in the order of the
    // enumeration, and a new station needs its entry at the matching place.
    const ParseResult live[] = {StationPages::jWaveTrack, StationPages::tokyoFMTrack,
                                StationPages::interFMTrack};
    for (RadioStation station : RadioStations::allCases) {
        SCOPED_TRACE(rawValue(station));
        const std::string page = LivePages::livePage(station);
        const ParseResult expected = live[static_cast<std::size_t>(station)];
        // Goes through the entry point that picks a parser by station, which the random tests
        // above bypass.
        EXPECT_EQ(RadioPageParser::parse(page, station, coverHost), expected);
        // Any station other than the first two falls through to wholeInterFM, so a new station
        // needs a branch of its own here.
        EXPECT_EQ(station == RadioStation::jWave     ? wholeJWave(page)
                  : station == RadioStation::tokyoFM ? wholeTokyoFM(page)
                                                     : wholeInterFM(page),
                  expected);
    }
    // For the saved pages no fixed result is stated: the test asks just that the parser and the
    // reference agree, whether on a track or on a failure.
    EXPECT_EQ(parseJWave(readFixture("jWave-page.html"), coverHost),
              wholeJWave(readFixture("jWave-page.html")));
    EXPECT_EQ(parseTokyoFM(readFixture("tokyoFM-page.html")),
              wholeTokyoFM(readFixture("tokyoFM-page.html")));
    for (const char* fixture : {"interFM-page.html", "interFM-empty.html"}) {
        EXPECT_EQ(parseInterFM(readFixture(fixture)), wholeInterFM(readFixture(fixture)));
    }
}

TEST(DifferentialParse, TextRewritesAgreeWithTheirPatterns)
{
    // The pieces join into comments, tags and references that no single entry holds, such as "&",
    // "#", "9", ";". "<!-->" alone is no comment to the pattern, which needs a separate "-->"
    // after "<!--"; followed by "-->" it is one.
    const std::vector<std::string> pieces = {
        "<",    ">", "<b>",   "<!--",  "-->",    "--",     "<!-->", "&",   ";",       "#",
        "x",    "X", "&amp;", "&#65;", "&#x4a;", "&#X;",   "&#;",   "&lt", "&nbsp;",  "&#xD800;",
        "&#0;", "a", "9",     "F",     " ",      "\u3000", "\n",    "曲",  "e\u0301", "\r\n",
    };
    for (unsigned seed = 0; seed < 1500; ++seed) {
        std::mt19937 random(seed);
        // Each text has 1 to 16 pieces, short enough that the trace printed with a failure can be
        // read by eye.
        const icu::UnicodeString text =
            HtmlText::fromUtf8(randomPage(random, pieces, 1 + static_cast<int>(random() % 16)));
        SCOPED_TRACE(HtmlText::toUtf8(text));
        // Comment removal is checked twice, here on UTF-16 text and below on UTF-8 bytes, against
        // the same pattern.
        EXPECT_EQ(HtmlText::removingComments(text), removeAll(u"(?s)<!--.*?-->", text));
        EXPECT_EQ(HtmlText::plainText(text), referencePlainText(text));
        EXPECT_EQ(TagSearch::withoutComments(HtmlText::toUtf8(text)),
                  HtmlText::toUtf8(removeAll(u"(?s)<!--.*?-->", text)));
    }
}

// The byte searches compare letters as ASCII does, which holds only because no character but
// the two that TagSearch knows folds to a lone ASCII letter, and every other character whose
// folding is all ASCII folds to a pair that no token holds.
TEST(DifferentialParse, OnlyKnownCharactersFoldToAsciiLetters)
{
    // Filled in code point order, which is the order of the expected list: the single letters "s"
    // and "k" come from U+017F and U+212A.
    std::vector<std::string> foldingToAscii;
    for (UChar32 c = 0x80; c <= 0x10FFFF; ++c) {
        // Skips characters that folding leaves alone, as these stay outside ASCII.
        if (!u_hasBinaryProperty(c, UCHAR_CHANGES_WHEN_CASEFOLDED)) {
            continue;
        }
        icu::UnicodeString folded(c);
        folded.foldCase();
        std::string ascii;
        for (int32_t i = 0; i < folded.length(); ++i) {
            // One unit outside ASCII rules the character out. U+0130 folds to "i" and U+0307, so
            // it is cleared here and not listed as "i".
            if (folded.charAt(i) >= 0x80) {
                ascii.clear();
                break;
            }
            ascii += static_cast<char>(folded.charAt(i));
        }
        if (!ascii.empty()) {
            foldingToAscii.push_back(ascii);
        }
    }
    // If newer Unicode data in ICU added such a character, the lists would differ here. The tokens
    // of the byte searches would then have to be checked against the new folding.
    EXPECT_EQ(foldingToAscii, (std::vector<std::string>{"ss", "s", "ss", "k", "ff", "fi", "fl",
                                                        "ffi", "ffl", "st", "st"}));
}

namespace {

// The byte offset of a UTF-16 position.
std::size_t byteOffset(const icu::UnicodeString& text, int32_t position)
{
    // Converts the text before the position and counts its bytes: in "曲<", position 1 gives 3. The
    // position must not split a surrogate pair, and matches here start at "<" and end after ">".
    return HtmlText::toUtf8(icu::UnicodeString(text, 0, position)).size();
}

struct TagCase {
    const char16_t* pattern;
    uint32_t flags;
    // Three parts that join into one text found in the pattern's matches: "son", 'g' and "_info"
    // give "song_info".
    TagSearch::Token token;
    // The shape and the attribute go into the hand-built pattern alone; the other form is derived
    // from the pattern text by tagPattern.
    TagSearch::Shape shape;
    std::string_view attribute;
};

// A tag with its content and closing tag, compared by group 1. It has no flags of its own, since
// these patterns all run under HtmlText::extractionFlags.
struct ElementCase {
    const char16_t* pattern;
    TagSearch::Token token;
    // Joined in the same way as the opening token: "</s", 'p' and "an" give "</span".
    TagSearch::Token closing;
    // The default suits a token inside a quoted attribute value. The h4 case overrides it, because
    // its token "<h4" is the start of the tag itself.
    TagSearch::Shape shape = TagSearch::Shape::quotedToken;
};

std::vector<std::string> allPieces()
{
    // Mixing the three stations' pieces puts each search among markup meant for the others.
    std::vector<std::string> pieces = jWavePieces;
    pieces.insert(pieces.end(), tokyoFMPieces.begin(), tokyoFMPieces.end());
    pieces.insert(pieces.end(), interFMPieces.begin(), interFMPieces.end());
    pieces.insert(pieces.end(), foldingCharacters.begin(), foldingCharacters.end());
    return pieces;
}

} // namespace

namespace {

// Each search on its own, where the parsers' results could hide a difference: the range found
// and group 1, against the pattern over the whole text (or the text after the starting point),
// on `seeds` random pages of up to `maxPieces` pieces.
void expectEachSearchAgrees(const std::vector<std::string>& pieces, unsigned seeds, int maxPieces,
                            int minimumFound)
{
    using TagSearch::Shape;
    // These repeat patterns from wholeJWave, so a change there should be made here too. The second
    // has no group and carries its own (?i), hence its flags of 0; for all three the whole range
    // is compared.
    const TagCase tags[] = {
        {uR"((<[a-z][^>]*\bid\s*=\s*['"]block_nowplaying['"][^>]*>))",
         HtmlText::extractionFlags,
         {"", '_', "nowplaying"},
         Shape::quotedToken,
         "id"},
        {uR"((?i)<[a-z][^>]*\bid\s*=\s*['"]block_[^'"]+['"][^>]*>)",
         0,
         {"", 'b', "lock_"},
         Shape::quotedToken,
         "id"},
        {uR"((<[a-z][^>]*\bclass\s*=\s*['"][^'"]*\bsong_info\b[^'"]*['"][^>]*>))",
         HtmlText::extractionFlags,
         {"son", 'g', "_info"},
         Shape::quotedToken,
         "class"},
    };
    // The tokens stop short of letter pairs that a single character can fold to. "txt_artist" is
    // sought by "txt_" and the music list by "music-search__music-li", because a page may write
    // "st" as one ligature that a byte comparison would miss.
    const ElementCase elements[] = {
        {uR"(<h4\b[^>]*>(.*?)</h4\s*>)", {"", '<', "h4"}, {"<", '/', "h4"}, Shape::leadingToken},
        {uR"(<p\b[^>]*\bclass\s*=\s*['"][^'"]*\btxt_artist\b[^'"]*['"][^>]*>(.*?)</p\s*>)",
         {"", 't', "xt_"},
         {"<", '/', "p"}},
        {uR"(<p\b[^>]*\bclass\s*=\s*['"][^'"]*\btime\b[^'"]*['"][^>]*>(.*?)</p\s*>)",
         {"t", 'i', "me"},
         {"<", '/', "p"}},
        {uR"(<p\b[^>]*\bclass\s*=\s*['"][^'"]*\bnowplaying_txt\b[^'"]*['"][^>]*>(.*?)</p\s*>)",
         {"nowplayin", 'g', "_txt"},
         {"<", '/', "p"}},
        {uR"(<span\b[^>]*\bclass\s*=\s*['"][^'"]*\bnowplaying_time\b[^'"]*['"][^>]*>(.*?)</span\s*>)",
         {"nowplayin", 'g', "_time"},
         {"</s", 'p', "an"}},
        {uR"(<ul\b[^>]*\bclass\s*=\s*['"][^'"]*(?<![\w-])music-search__music-list(?![\w-])[^'"]*['"][^>]*>(.*?)</ul\s*>)",
         {"music-searc", 'h', "__music-li"},
         {"<", '/', "ul"}},
        {uR"(<li\b[^>]*\bclass\s*=\s*['"][^'"]*(?<![\w-])music-list__item(?![\w-])[^'"]*['"][^>]*>(.*?)</li\s*>)",
         {"_", '_', "item"},
         {"<", '/', "li"}},
        {uR"(<span\b[^>]*\bclass\s*=\s*['"][^'"]*(?<![\w-])music-list__time(?![\w-])[^'"]*['"][^>]*>(.*?)</span\s*>)",
         {"_", '_', "time"},
         {"</s", 'p', "an"}},
    };
    int failures = 0;
    int found = 0;
    for (unsigned seed = 0; seed < seeds && failures < 5; ++seed) {
        std::mt19937 random(seed);
        // Takes 2 to maxPieces + 1 pieces: with 20, a page has 2 to 21.
        const std::string page = randomPage(
            random, pieces, 2 + static_cast<int>(random() % static_cast<unsigned>(maxPieces)));
        // About one page in three is searched from a random byte offset. The offset may equal the
        // page's size, which leaves an empty text in which nothing can be found.
        const std::size_t from = random() % 3 == 0 ? random() % (page.size() + 1) : 0;
        // Starting points fall between characters.
        if (from > 0 && from < page.size() &&
            (static_cast<unsigned char>(page[from]) & 0xC0) == 0x80) {
            // Bytes of the form 10xxxxxx continue a character: in "曲" (E6 9B B2) the second and
            // third do. A start there would leave the reference a broken character, so the seed is
            // skipped.
            continue;
        }
        // The reference sees just the text from the starting point on, while firstMatch gets the
        // full page and the offset. The two are comparable because the tag patterns start with a
        // literal "<" and look at nothing before it.
        const icu::UnicodeString rest = HtmlText::fromUtf8(page.substr(from));
        for (const TagCase& tag : tags) {
            const auto expected = wholeSearch(tag.pattern, tag.flags, rest);
            // No match reads as an empty range at the end of all texts.
            const TagSearch::ByteRange none{SIZE_MAX, SIZE_MAX};
            // The reference counts from the start of `rest`, so `from` is added to get offsets in
            // the page. Pieces are joined whole and the start falls between characters, so the
            // byte counts carry over exactly.
            const TagSearch::ByteRange wanted =
                expected ? TagSearch::ByteRange{from + byteOffset(rest, expected->start),
                                                from + byteOffset(rest, expected->end)}
                         : none;
            found += expected ? 1 : 0;
            // Read without the engine, and through the engine on the stretches around tokens.
            const TagSearch::TagPattern read =
                TagSearch::tagPattern(tag.pattern, tag.flags, tag.token);
            // Without a reading, the pair below would no longer test the two ways of searching.
            // ASSERT leaves the function at once, so the remaining seeds are not run.
            ASSERT_TRUE(read.reading.has_value());
            // The same pattern and token, but with the shape and attribute given by hand and no
            // reading, which is also how the failure message tells the two forms apart.
            const TagSearch::TagPattern searched{tag.pattern, tag.flags, tag.token, tag.shape,
                                                 tag.attribute};
            for (const TagSearch::TagPattern* pattern : {&read, &searched}) {
                const auto actual = TagSearch::firstMatch(*pattern, page, from);
                // The outer optional says whether the search gave an answer, the inner one whether
                // it found a match. Finding nothing is a valid result, but no answer at all fails
                // the test.
                ASSERT_TRUE(actual.has_value()) << page;
                const TagSearch::ByteRange got = *actual ? (*actual)->whole : none;
                if (got != wanted) {
                    ++failures;
                    ADD_FAILURE() << "seed " << seed << " from " << from << ": "
                                  << HtmlText::toUtf8(tag.pattern)
                                  << (pattern->reading ? " (read)" : " (searched)") << "\n  in "
                                  << page;
                }
            }
        }
        // firstElement is given no starting point, so the elements are compared only on pages
        // searched from the beginning.
        if (from != 0) {
            continue;
        }
        for (const ElementCase& element : elements) {
            const auto expected = wholeSearch(element.pattern, HtmlText::extractionFlags, rest);
            const auto actual = TagSearch::firstElement(
                TagSearch::element(element.pattern, element.token, element.closing, element.shape),
                page);
            ASSERT_TRUE(actual.has_value()) << page;
            std::optional<std::string> wanted;
            // An element counts as found when group 1 took part in the match, even if its content
            // is empty.
            if (expected && expected->group) {
                wanted = HtmlText::toUtf8(*expected->group);
                ++found;
            }
            // The range covers the content between the tags in bytes, so it is cut from the page
            // and compared as UTF-8 text with group 1.
            const auto got = *actual ? std::optional(page.substr((*actual)->start,
                                                                 (*actual)->end - (*actual)->start))
                                     : std::nullopt;
            if (got != wanted) {
                ++failures;
                ADD_FAILURE() << "seed " << seed << ": " << HtmlText::toUtf8(element.pattern)
                              << "\n  in " << page;
            }
        }
    }
    // Enough of the searches find something for the comparison to mean much.
    EXPECT_GT(found, minimumFound);
}

} // namespace

TEST(DifferentialParse, EachNarrowedSearchAgreesWithItsPatternOverTheWholeText)
{
    // Each page can add up to eleven finds, three tags and eight elements, so more than 3000 finds
    // from 2000 pages is within reach.
    expectEachSearchAgrees(allPieces(), 2000, 20, 3000);
}

// Tags cut into their syntax: quotes, brackets and class words fall anywhere, in any case, next
// to characters that fold to letters, line breaks, combining marks and surrogate pairs.
TEST(DifferentialParse, EachNarrowedSearchAgreesOnPagesOfTagFragments)
{
    // Here even the opening tags are incomplete, so a match has to be put together from several
    // fragments, and quotes may pair up across what look like separate tags.
    const std::vector<std::string> fragments = {"<p class='",
                                                "<div id=\"",
                                                "<span class='",
                                                "<ul class='",
                                                "<li class='",
                                                "<h4 ",
                                                "<a id='",
                                                "' ",
                                                "\">",
                                                "'>",
                                                ">",
                                                "'",
                                                "\"",
                                                " ",
                                                "=",
                                                "txt_artist",
                                                "txt_",
                                                "block_",
                                                "block_nowplaying",
                                                "_nowplaying",
                                                "song_info",
                                                " time",
                                                "time ",
                                                "\u212A",
                                                "\u017F",
                                                "\u00DF",
                                                "\uFB06",
                                                "\uFB01",
                                                "\u0130",
                                                "\r\n",
                                                "\r",
                                                "\n",
                                                "\U0001F600",
                                                "</p>",
                                                "</p\n>",
                                                "</h4 >",
                                                "</span>",
                                                "</li>",
                                                "</ul>",
                                                "nowplaying_txt",
                                                "nowplaying_time",
                                                "music-search__music-list",
                                                "music-list__item",
                                                "music-list__time",
                                                "-",
                                                "x",
                                                "e\u0301",
                                                "\u0301",
                                                "<",
                                                "</",
                                                "<!--",
                                                "-->",
                                                " class=",
                                                " id=",
                                                " claß=",
                                                " ID =",
                                                "=\u3000",
                                                "\u00A0",
                                                ":",
                                                "\\\"",
                                                "-class=",
                                                "TXT_ARTIST",
                                                "BLOCK_NOWPLAYING",
                                                "Song_Info",
                                                "TIME"};
    // Complete tags seldom come together from fragments, so this run uses more and longer pages,
    // of 2 to 41 fragments, and asks for fewer finds.
    expectEachSearchAgrees(fragments, 15000, 40, 1000);
}
