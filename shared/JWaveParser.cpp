#include "ArtworkURL.h"
#include "HtmlText.h"
#include "RadioPageParser.h"
#include "TagSearch.h"

namespace {

// Far more than a real now-playing block holds; it keeps a page without a following block from
// dragging the whole song history into the field searches.
constexpr int32_t maxBlockLength = 24000;

struct BlockParts {
    icu::UnicodeString head;
    icu::UnicodeString details;
};

// Both searches run over the page from its start; the next block's id is looked for only after
// the opening tag's own match, which is where the tag's text first occurs in the page.
const TagSearch::TagPattern blockStart{
    uR"((<[a-z][^>]*\bid\s*=\s*['"]block_nowplaying['"][^>]*>))",
    HtmlText::extractionFlags,
    {"", '_', "nowplaying"},
    TagSearch::Shape::quotedToken,
};
const TagSearch::TagPattern blockEnd{
    uR"((?i)<[a-z][^>]*\bid\s*=\s*['"]block_[^'"]+['"][^>]*>)",
    HtmlText::plainFlags,
    {"block", '_', ""},
    TagSearch::Shape::quotedToken,
};

std::optional<icu::UnicodeString> nowPlayingBlock(std::string_view page)
{
    const TagSearch::Result start = TagSearch::firstMatch(blockStart, page);
    if (!start || !*start || !(*start)->group) {
        return std::nullopt;
    }
    const std::size_t restStart = (*start)->group->end;
    const TagSearch::Result nextBlock = TagSearch::firstMatch(blockEnd, page, restStart);
    if (!nextBlock) {
        // Where the block ends is unknown, and running on would read the next block's song.
        return std::nullopt;
    }
    const std::size_t blockEndAt = *nextBlock ? (*nextBlock)->whole.start : page.size();
    // A character is at least one byte, so a block this short needs no cut.
    const icu::UnicodeString block = TagSearch::utf16(page, {restStart, blockEndAt});
    if (blockEndAt - restStart <= static_cast<std::size_t>(maxBlockLength)) {
        return block;
    }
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

// Every character of the host stands for itself: a "[" or a "*" in it is no pattern syntax. A
// "\E" in the host would end the quoting, so it is quoted apart.
icu::UnicodeString quotedHost(std::string_view coverImageHost)
{
    icu::UnicodeString host = HtmlText::fromUtf8(coverImageHost);
    host.findAndReplace(uR"(\E)", uR"(\E\\E\Q)");
    return icu::UnicodeString(uR"(\Q)") + host + uR"(\E)";
}

icu::UnicodeString figurePattern(std::string_view coverImageHost)
{
    const icu::UnicodeString host = quotedHost(coverImageHost);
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

ParseResult parseJWave(std::string_view page, std::string_view coverImageHost)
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
