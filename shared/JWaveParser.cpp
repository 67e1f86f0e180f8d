// SPDX-License-Identifier: MIT
#include "ArtworkURL.h"
#include "HtmlText.h"
#include "RadioPageParser.h"
#include "TagSearch.h"

namespace {

// Far more than a real now-playing block holds; it keeps a page without a following block from
// dragging the whole song history into the field searches.
constexpr int32_t maxBlockLength = 24000;

struct BlockParts {
    std::string_view head;
    std::string_view details;
};

// Both searches run over the page from its start; the next block's id is looked for only after
// the opening tag's own match, which is where the tag's text first occurs in the page.
constexpr TagSearch::Token blockStartToken{"", '_', "nowplaying"};
constexpr TagSearch::Token blockEndToken{"", 'b', "lock_"};
constexpr TagSearch::Token songInfoToken{"son", 'g', "_info"};
constexpr TagSearch::Token artistToken{"", 't', "xt_"};
constexpr TagSearch::Token timeToken{"t", 'i', "me"};
static_assert(TagSearch::comparesAsAscii(blockStartToken) &&
              TagSearch::comparesAsAscii(blockEndToken) &&
              TagSearch::comparesAsAscii(songInfoToken) &&
              TagSearch::comparesAsAscii(artistToken) && TagSearch::comparesAsAscii(timeToken));
constexpr TagSearch::Token h4Start{"", '<', "h4"};
constexpr TagSearch::Token h4End{"<", '/', "h4"};
constexpr TagSearch::Token paragraphEnd{"<", '/', "p"};
static_assert(TagSearch::comparesAsAscii(h4Start) && TagSearch::comparesAsAscii(h4End) &&
              TagSearch::comparesAsAscii(paragraphEnd));

const TagSearch::TagPattern blockStart =
    TagSearch::tagPattern(uR"((<[a-z][^>]*\bid\s*=\s*['"]block_nowplaying['"][^>]*>))",
                          HtmlText::extractionFlags, blockStartToken);
const TagSearch::TagPattern blockEnd =
    TagSearch::tagPattern(uR"((?i)<[a-z][^>]*\bid\s*=\s*['"]block_[^'"]+['"][^>]*>)",
                          HtmlText::plainFlags, blockEndToken);
// Its match is where the tag's text first occurs in the block, as with the block's start.
const TagSearch::TagPattern songInfo =
    TagSearch::tagPattern(uR"((<[a-z][^>]*\bclass\s*=\s*['"][^'"]*\bsong_info\b[^'"]*['"][^>]*>))",
                          HtmlText::extractionFlags, songInfoToken);
const TagSearch::ElementPattern titlePattern = TagSearch::element(
    uR"(<h4\b[^>]*>(.*?)</h4\s*>)", h4Start, h4End, TagSearch::Shape::leadingToken);
const TagSearch::ElementPattern artistPattern = TagSearch::element(
    uR"(<p\b[^>]*\bclass\s*=\s*['"][^'"]*\btxt_artist\b[^'"]*['"][^>]*>(.*?)</p\s*>)", artistToken,
    paragraphEnd);
const TagSearch::ElementPattern timePattern =
    TagSearch::element(uR"(<p\b[^>]*\bclass\s*=\s*['"][^'"]*\btime\b[^'"]*['"][^>]*>(.*?)</p\s*>)",
                       timeToken, paragraphEnd);

std::optional<std::string_view> nowPlayingBlock(std::string_view page)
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
    const std::string_view block = page.substr(restStart, blockEndAt - restStart);
    return block.substr(0, TagSearch::leadingCharactersLength(block, maxBlockLength));
}

std::optional<BlockParts> splitAtSongInfo(std::string_view block)
{
    const TagSearch::Result tag = TagSearch::firstMatch(songInfo, block);
    if (!tag || !*tag || !(*tag)->group) {
        return std::nullopt;
    }
    return BlockParts{block.substr(0, (*tag)->group->start), block.substr((*tag)->group->end)};
}

std::optional<icu::UnicodeString> field(const TagSearch::ElementPattern& pattern,
                                        std::string_view details)
{
    const auto range = TagSearch::firstElement(pattern, details);
    if (!range || !*range) {
        return std::nullopt;
    }
    return TagSearch::utf16(details, **range);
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

// Whether "url(" occurs in any case: every figure match holds it, and no character but ASCII
// letters folds to "u", "r" or "l".
bool mentionsURL(std::string_view text)
{
    for (std::size_t paren = text.find('('); paren != std::string_view::npos;
         paren = text.find('(', paren + 1)) {
        if (paren >= 3) {
            const auto lower = [&](std::size_t at) { return static_cast<char>(text[at] | 0x20); };
            if (lower(paren - 3) == 'u' && lower(paren - 2) == 'r' && lower(paren - 1) == 'l') {
                return true;
            }
        }
    }
    return false;
}

// A missing, refused or unreadable cover is a track without one.
std::optional<std::string> coverURL(std::string_view head, std::string_view coverImageHost)
{
    const std::string uncommented = TagSearch::withoutComments(head);
    if (!mentionsURL(uncommented)) {
        return std::nullopt;
    }
    const std::optional<icu::UnicodeString> captured =
        HtmlText::firstCapture(figurePattern(coverImageHost), HtmlText::fromUtf8(uncommented));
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
    const std::optional<std::string_view> block = nowPlayingBlock(page);
    if (!block) {
        return std::unexpected(RadioSource::Failure::format());
    }
    const std::optional<BlockParts> parts = splitAtSongInfo(*block);
    if (!parts) {
        return std::unexpected(RadioSource::Failure::format());
    }

    const std::optional<icu::UnicodeString> rawTitle = field(titlePattern, parts->details);
    const std::optional<icu::UnicodeString> rawArtist = field(artistPattern, parts->details);
    const std::optional<icu::UnicodeString> rawTime = field(timePattern, parts->details);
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
