#include "ArtworkURL.h"
#include "HtmlText.h"
#include "RadioPageParser.h"

namespace {

// Far more than a real now-playing block holds; it keeps a page without a following block from
// dragging the whole song history into the field searches.
constexpr int32_t maxBlockLength = 24000;

struct BlockParts {
    icu::UnicodeString head;
    icu::UnicodeString details;
};

// Searched over the whole page, the tag pattern tries every tag on its way, and a page carries tens
// of kilobytes of head, scripts and navigation before the block: that walk alone took longer than
// the rest of the parse. Every match holds the id's value, and nothing in it can be a ">" except
// its last character, so a match lies within the stretch from the last ">" before an appearance
// of the value to the first ">" after it. So each appearance is tried only within its stretch, in
// page order; the first stretch that holds a match holds the page's first match. All these tries
// share one search's work bound, however many stretches a page has. The pattern is the
// extraction-mode one with its inline flags, so that a try that broke off is told apart from one
// that found nothing. Appearances are found by their "_", which has no other case form, so the
// scan compares plain characters until it meets one.
std::optional<icu::UnicodeString> nowPlayingTag(const icu::UnicodeString& page)
{
    const icu::UnicodeString tagPattern =
        uR"((?is)(<[a-z][^>]*\bid\s*=\s*['"]block_nowplaying['"][^>]*>))";
    HtmlText::WorkBudget budget;
    for (int32_t searchFrom = 0;;) {
        const auto appearance =
            HtmlText::firstMatchRange(u"_(?i)nowplaying", page.tempSubString(searchFrom));
        if (!appearance || !*appearance) {
            return std::nullopt;
        }
        const int32_t underscore = searchFrom + (*appearance)->start;
        const int32_t tagEnd = page.indexOf(u'>', underscore);
        if (tagEnd < 0) {
            // Without a ">" to close it, no tag can hold this appearance or any later one.
            return std::nullopt;
        }
        const int32_t stretchStart = page.lastIndexOf(u'>', 0, underscore) + 1;
        if (page.indexOf(u'<', stretchStart, underscore - stretchStart) >= 0) {
            const icu::UnicodeString stretch =
                page.tempSubString(stretchStart, tagEnd + 1 - stretchStart);
            const auto tag = HtmlText::firstMatchRange(tagPattern, stretch, budget);
            if (!tag) {
                return std::nullopt;
            }
            if (*tag) {
                return icu::UnicodeString(stretch, (*tag)->start, (*tag)->end - (*tag)->start);
            }
        }
        searchFrom = tagEnd + 1;
    }
}

std::optional<icu::UnicodeString> nowPlayingBlock(const icu::UnicodeString& page)
{
    const std::optional<icu::UnicodeString> openingTag = nowPlayingTag(page);
    if (!openingTag) {
        return std::nullopt;
    }
    const std::optional<HtmlText::Range> tagRange = HtmlText::firstOccurrence(*openingTag, page);
    if (!tagRange) {
        return std::nullopt;
    }
    const icu::UnicodeString rest = page.tempSubString(tagRange->end);
    const auto nextBlock =
        HtmlText::firstMatchRange(uR"((?i)<[a-z][^>]*\bid\s*=\s*['"]block_[^'"]+['"][^>]*>)", rest);
    if (!nextBlock) {
        // Where the block ends is unknown, and running on would read the next block's song.
        return std::nullopt;
    }
    const icu::UnicodeString block =
        rest.tempSubString(0, *nextBlock ? (*nextBlock)->start : rest.length());
    return HtmlText::leadingCharacters(block, maxBlockLength);
}

std::optional<BlockParts> splitAtSongInfo(const icu::UnicodeString& block)
{
    const std::optional<icu::UnicodeString> songInfoTag = HtmlText::firstCapture(
        uR"((<[a-z][^>]*\bclass\s*=\s*['"][^'"]*\bsong_info\b[^'"]*['"][^>]*>))", block);
    if (!songInfoTag) {
        return std::nullopt;
    }
    const std::optional<HtmlText::Range> tagRange = HtmlText::firstOccurrence(*songInfoTag, block);
    if (!tagRange) {
        return std::nullopt;
    }
    return BlockParts{icu::UnicodeString(block, 0, tagRange->start),
                      icu::UnicodeString(block, tagRange->end)};
}

icu::UnicodeString figurePattern(std::string_view coverImageHost)
{
    icu::UnicodeString host = HtmlText::fromUtf8(coverImageHost);
    host.findAndReplace(u".", uR"(\.)");
    return icu::UnicodeString(
               uR"(<figure\b[^>]*\bstyle\s*=\s*['"][^'"]*?background-image\s*:\s*url\(\s*(https://)") +
           host + uR"(/image/[A-Fa-f0-9]{40})\s*\))";
}

// A missing, refused or unreadable cover is a track without one.
std::optional<std::string> coverURL(const icu::UnicodeString& head, std::string_view coverImageHost)
{
    const std::optional<icu::UnicodeString> uncommented = HtmlText::removingComments(head);
    if (!uncommented) {
        return std::nullopt;
    }
    const std::optional<icu::UnicodeString> captured =
        HtmlText::firstCapture(figurePattern(coverImageHost), *uncommented);
    if (!captured) {
        return std::nullopt;
    }
    std::string url = HtmlText::toUtf8(*captured);
    if (!isAcceptedArtworkURL(url, coverImageHost)) {
        return std::nullopt;
    }
    return url;
}

} // namespace

ParseResult parseJWave(const icu::UnicodeString& page, std::string_view coverImageHost)
{
    const std::optional<icu::UnicodeString> block = nowPlayingBlock(page);
    if (!block) {
        return std::unexpected(RadioSource::Failure::format());
    }
    const std::optional<BlockParts> parts = splitAtSongInfo(*block);
    if (!parts) {
        return std::unexpected(RadioSource::Failure::format());
    }

    const std::optional<icu::UnicodeString> rawTitle =
        HtmlText::firstCapture(uR"(<h4\b[^>]*>(.*?)</h4\s*>)", parts->details);
    const std::optional<icu::UnicodeString> rawArtist = HtmlText::firstCapture(
        uR"(<p\b[^>]*\bclass\s*=\s*['"][^'"]*\btxt_artist\b[^'"]*['"][^>]*>(.*?)</p\s*>)",
        parts->details);
    const std::optional<icu::UnicodeString> rawTime = HtmlText::firstCapture(
        uR"(<p\b[^>]*\bclass\s*=\s*['"][^'"]*\btime\b[^'"]*['"][^>]*>(.*?)</p\s*>)",
        parts->details);
    if (!rawTitle || !rawArtist || !rawTime) {
        return std::unexpected(RadioSource::Failure::format());
    }

    const std::optional<icu::UnicodeString> title = HtmlText::plainText(*rawTitle);
    const std::optional<icu::UnicodeString> artist = HtmlText::plainText(*rawArtist);
    const std::optional<icu::UnicodeString> time = HtmlText::plainText(*rawTime);
    if (!title || !artist || !time) {
        return std::unexpected(RadioSource::Failure::format());
    }
    if (!HtmlText::isTrackField(*title) || !HtmlText::isTrackField(*artist)) {
        return std::unexpected(RadioSource::Failure::format());
    }
    if (!HtmlText::matchesPattern(u"^(?:[01]?[0-9]|2[0-9]):[0-5][0-9]$", *time)) {
        return std::unexpected(RadioSource::Failure::format());
    }

    return RadioTrack{
        .title = HtmlText::toUtf8(*title),
        .artist = HtmlText::toUtf8(*artist),
        .airedAt = HtmlText::toUtf8(*time),
        .artworkURL = coverURL(parts->head, coverImageHost),
    };
}
