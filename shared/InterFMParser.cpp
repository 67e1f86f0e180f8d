// SPDX-License-Identifier: MIT
#include "HtmlText.h"
#include "RadioPageParser.h"
#include "TagSearch.h"

namespace {

// Reads one aired track from a page given as bytes. The parser narrows step by step: the list
// element, that list without its comments, the first item in it, then the four fields of that
// item. Each step returns a range into the text it searched, so a range must be applied to that
// same text. Fields stay raw HTML in UTF-16 until they are turned into plain text and checked, and
// the result leaves as UTF-8. A step that fails ends the parse with a format failure, while a
// blank list is reported as having no recent tracks.
struct RawItem {
    icu::UnicodeString date;
    icu::UnicodeString time;
    icu::UnicodeString title;
    icu::UnicodeString artist;
};

// Every class token of the page's list holds "__", and every closing tag starts with "</".
constexpr TagSearch::Token listToken{"music-searc", 'h', "__music-li"};
// The three parts join to "__item", a piece of the class name that itemPattern requires. A token
// has to stay a substring of its pattern's class name when either one is edited.
constexpr TagSearch::Token itemToken{"_", '_', "item"};
constexpr TagSearch::Token dateToken{"_", '_', "date"};
constexpr TagSearch::Token timeToken{"_", '_', "time"};
constexpr TagSearch::Token titleToken{"_", '_', "title"};
constexpr TagSearch::Token artistToken{"_", '_', "arti"};
// A token edited into text that does not pass this check stops the build.
static_assert(TagSearch::comparesAsAscii(listToken) && TagSearch::comparesAsAscii(itemToken) &&
              TagSearch::comparesAsAscii(dateToken) && TagSearch::comparesAsAscii(timeToken) &&
              TagSearch::comparesAsAscii(titleToken) && TagSearch::comparesAsAscii(artistToken));
// The closing tokens leave out the ">" because the patterns allow white space before it, as in
// "</ul >".
constexpr TagSearch::Token listEnd{"<", '/', "ul"};
constexpr TagSearch::Token itemEnd{"<", '/', "li"};
constexpr TagSearch::Token spanEnd{"</s", 'p', "an"};
constexpr TagSearch::Token h3End{"<", '/', "h3"};
constexpr TagSearch::Token h4End{"<", '/', "h4"};
static_assert(TagSearch::comparesAsAscii(listEnd) && TagSearch::comparesAsAscii(itemEnd) &&
              TagSearch::comparesAsAscii(spanEnd) && TagSearch::comparesAsAscii(h3End) &&
              TagSearch::comparesAsAscii(h4End));

// The lookarounds make the class a whole word in which "-" counts as a letter: "wide
// music-search__music-list" matches, "music-search__music-list-old" does not. Group 1, the
// content, ends at the nearest closing tag.
const TagSearch::ElementPattern listPattern = TagSearch::element(
    uR"(<ul\b[^>]*\bclass\s*=\s*['"][^'"]*(?<![\w-])music-search__music-list(?![\w-])[^'"]*['"][^>]*>(.*?)</ul\s*>)",
    listToken, listEnd);
const TagSearch::ElementPattern itemPattern = TagSearch::element(
    uR"(<li\b[^>]*\bclass\s*=\s*['"][^'"]*(?<![\w-])music-list__item(?![\w-])[^'"]*['"][^>]*>(.*?)</li\s*>)",
    itemToken, itemEnd);
const TagSearch::ElementPattern datePattern = TagSearch::element(
    uR"(<span\b[^>]*\bclass\s*=\s*['"][^'"]*(?<![\w-])music-list__date(?![\w-])[^'"]*['"][^>]*>(.*?)</span\s*>)",
    dateToken, spanEnd);
const TagSearch::ElementPattern timePattern = TagSearch::element(
    uR"(<span\b[^>]*\bclass\s*=\s*['"][^'"]*(?<![\w-])music-list__time(?![\w-])[^'"]*['"][^>]*>(.*?)</span\s*>)",
    timeToken, spanEnd);
// The element name is part of the match, so a title counts only in an h3 and an artist only in an
// h4.
const TagSearch::ElementPattern titlePattern = TagSearch::element(
    uR"(<h3\b[^>]*\bclass\s*=\s*['"][^'"]*(?<![\w-])music-list__title(?![\w-])[^'"]*['"][^>]*>(.*?)</h3\s*>)",
    titleToken, h3End);
const TagSearch::ElementPattern artistPattern = TagSearch::element(
    uR"(<h4\b[^>]*\bclass\s*=\s*['"][^'"]*(?<![\w-])music-list__artist(?![\w-])[^'"]*['"][^>]*>(.*?)</h4\s*>)",
    artistToken, h4End);

std::optional<icu::UnicodeString> field(const TagSearch::ElementPattern& pattern,
                                        std::string_view item)
{
    // The result has two layers, and both must hold a value before the range inside is read.
    // Either one being empty means no field.
    const auto range = TagSearch::firstElement(pattern, item);
    if (!range || !*range) {
        return std::nullopt;
    }
    return TagSearch::utf16(item, **range);
}

// The item must carry all four fields, the date too, although only the time is kept: an item
// without a date is not the shape this parser knows.
std::optional<RawItem> rawItem(std::string_view item)
{
    // Each field is searched for in the whole item, so the order of the elements in the markup
    // does not matter.
    std::optional<icu::UnicodeString> date = field(datePattern, item);
    if (!date) {
        return std::nullopt;
    }
    std::optional<icu::UnicodeString> time = field(timePattern, item);
    if (!time) {
        return std::nullopt;
    }
    std::optional<icu::UnicodeString> title = field(titlePattern, item);
    if (!title) {
        return std::nullopt;
    }
    std::optional<icu::UnicodeString> artist = field(artistPattern, item);
    if (!artist) {
        return std::nullopt;
    }
    return RawItem{std::move(*date), std::move(*time), std::move(*title), std::move(*artist)};
}

} // namespace

ParseResult parseInterFM(std::string_view page)
{
    const auto listRange = TagSearch::firstElement(listPattern, page);
    if (!listRange || !*listRange) {
        return std::unexpected(RadioSource::Failure::format());
    }
    // This string owns the text that the item range and the views below refer to, so it must
    // outlive them.
    const std::string uncommented = TagSearch::withoutComments(
        page.substr((*listRange)->start, (*listRange)->end - (*listRange)->start));
    // The page keeps the list element when nothing has aired yet (or only commented-out
    // entries), and that is a state of the station, not a page we cannot read.
    if (TagSearch::isBlank(uncommented)) {
        return std::unexpected(RadioSource::Failure::noRecentTracks());
    }

    // Only the first item is used. A list with content but no matching item is a format failure,
    // unlike the blank list above.
    const auto itemRange = TagSearch::firstElement(itemPattern, uncommented);
    if (!itemRange || !*itemRange) {
        return std::unexpected(RadioSource::Failure::format());
    }
    const std::optional<RawItem> raw =
        rawItem(std::string_view(uncommented)
                    .substr((*itemRange)->start, (*itemRange)->end - (*itemRange)->start));
    if (!raw) {
        return std::unexpected(RadioSource::Failure::format());
    }
    const std::optional<icu::UnicodeString> title = HtmlText::plainText(raw->title);
    const std::optional<icu::UnicodeString> artist = HtmlText::plainText(raw->artist);
    const std::optional<icu::UnicodeString> time = HtmlText::plainText(raw->time);
    if (!title || !artist || !time) {
        return std::unexpected(RadioSource::Failure::format());
    }
    // Checked after the tags are gone, so a title such as "<b></b>" is empty by now and is
    // refused.
    if (!HtmlText::isTrackField(*title) || !HtmlText::isTrackField(*artist)) {
        return std::unexpected(RadioSource::Failure::format());
    }
    // Month and day need two digits: "2024.02.05" passes, "2024.2.5" does not.
    const std::optional<icu::UnicodeString> date = HtmlText::plainText(raw->date);
    if (!date || !HtmlText::matchesPattern(
                     uR"(^\d{4}\.(?:0[1-9]|1[0-2])\.(?:0[1-9]|[12]\d|3[01])$)", *date)) {
        return std::unexpected(RadioSource::Failure::format());
    }
    // The hour may have one digit but ends at 23: "9:05" and "23:59" pass, "24:00" fails.
    if (!HtmlText::matchesPattern(u"^(?:[01]?[0-9]|2[0-3]):[0-5][0-9]$", *time)) {
        return std::unexpected(RadioSource::Failure::format());
    }
    // The time is not padded, so "9:05" stays "9:05". No cover is looked for here, so the artwork
    // is left empty.
    return RadioTrack{
        .title = HtmlText::toUtf8(*title),
        .artist = HtmlText::toUtf8(*artist),
        .airedAt = HtmlText::toUtf8(*time),
        .artworkURL = std::nullopt,
    };
}
