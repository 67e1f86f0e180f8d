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
// its last character. So each appearance of the value is tried only within the stretch from the
// last ">" before it to the first ">" after it, in page order; the first stretch that holds a
// match holds the page's first match. Appearances are found by their "_", which has no other case
// form, so the scan compares plain characters until it meets one.
std::optional<icu::UnicodeString> nowPlayingTag(const icu::UnicodeString& page)
{
    int32_t searchFrom = 0;
    while (searchFrom < page.length()) {
        const std::optional<HtmlText::Range> appearance =
            HtmlText::firstMatchRange(u"_(?i)nowplaying", page.tempSubString(searchFrom));
        if (!appearance) {
            return std::nullopt;
        }
        const int32_t underscore = searchFrom + appearance->start;
        const int32_t stretchStart = page.lastIndexOf(u'>', 0, underscore) + 1;
        const int32_t nextTagEnd = page.indexOf(u'>', underscore);
        const int32_t stretchEnd = nextTagEnd < 0 ? page.length() : nextTagEnd + 1;
        if (page.indexOf(u'<', stretchStart, underscore - stretchStart) >= 0) {
            std::optional<icu::UnicodeString> tag =
                HtmlText::firstCapture(uR"((<[a-z][^>]*\bid\s*=\s*['"]block_nowplaying['"][^>]*>))",
                                       page.tempSubString(stretchStart, stretchEnd - stretchStart));
            if (tag) {
                return tag;
            }
        }
        searchFrom = stretchEnd;
    }
    return std::nullopt;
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
    const std::optional<HtmlText::Range> nextBlock =
        HtmlText::firstMatchRange(uR"((?i)<[a-z][^>]*\bid\s*=\s*['"]block_[^'"]+['"][^>]*>)", rest);
    const icu::UnicodeString block =
        rest.tempSubString(0, nextBlock ? nextBlock->start : rest.length());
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

using CoverResult = std::expected<std::optional<std::string>, RadioSource::Failure>;

// A missing or refused cover is a track without one. Only a comment scan that ran over its work
// bound fails: such a page is not read any further.
CoverResult coverURL(const icu::UnicodeString& head, std::string_view coverImageHost)
{
    const std::optional<icu::UnicodeString> uncommented = HtmlText::removingComments(head);
    if (!uncommented) {
        return std::unexpected(RadioSource::Failure::format());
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

    CoverResult cover = coverURL(parts->head, coverImageHost);
    if (!cover) {
        return std::unexpected(cover.error());
    }
    return RadioTrack{
        .title = HtmlText::toUtf8(*title),
        .artist = HtmlText::toUtf8(*artist),
        .airedAt = HtmlText::toUtf8(*time),
        .artworkURL = std::move(*cover),
    };
}
