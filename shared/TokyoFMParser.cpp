// SPDX-License-Identifier: MIT
#include "HtmlText.h"
#include "RadioPageParser.h"
#include "TagSearch.h"

namespace {

// The page writes title and artist as one text around a full-width solidus; the ASCII slash is
// part of many titles and never separates.
constexpr char16_t songSeparator = u'\uFF0F';

// Both halves are trimmed but not yet checked; either can be empty, as the title is for "／B".
struct SongPieces {
    icu::UnicodeString title;
    icu::UnicodeString artist;
};

// The solidus counts only as a character of its own: one that a combining mark or a prepended
// character joins into a larger cluster is part of the text.
std::optional<int32_t> separatorPosition(const icu::UnicodeString& song)
{
    // Without a solidus there is nothing to gain from stepping through the clusters.
    if (song.indexOf(songSeparator) < 0) {
        return std::nullopt;
    }
    HtmlText::CharacterSteps clusters(song);
    for (int32_t start = 0; start < song.length();) {
        const int32_t end = clusters.next(start);
        // In "A／B" the cluster at 1 ends at 2, so 1 is returned. A combining mark after the
        // solidus moves that end to 3, and the search goes on behind the whole cluster.
        if (song.charAt(start) == songSeparator && end == start + 1) {
            return start;
        }
        start = end;
    }
    return std::nullopt;
}

// The first separator decides, and later ones stay in the artist: "A／B／C" gives "A" and "B／C".
std::optional<SongPieces> splitSong(const icu::UnicodeString& song)
{
    const std::optional<int32_t> separator = separatorPosition(song);
    if (!separator) {
        return std::nullopt;
    }
    return SongPieces{HtmlText::trimmed(icu::UnicodeString(song, 0, *separator)),
                      HtmlText::trimmed(icu::UnicodeString(song, *separator + 1))};
}

// Class values name "nowplaying_…", and every closing tag starts with "</".
constexpr TagSearch::Token lineToken{"nowplayin", 'g', "_txt"};
constexpr TagSearch::Token timeToken{"nowplayin", 'g', "_time"};
constexpr TagSearch::Token songToken{"nowplayin", 'g', "_song"};
static_assert(TagSearch::comparesAsAscii(lineToken) && TagSearch::comparesAsAscii(timeToken) &&
              TagSearch::comparesAsAscii(songToken));
// The end tokens stop short of the ">", because the patterns accept white space before it, as in
// "</p >".
constexpr TagSearch::Token paragraphEnd{"<", '/', "p"};
constexpr TagSearch::Token spanEnd{"</s", 'p', "an"};
constexpr TagSearch::Token linkEnd{"<", '/', "a"};
static_assert(TagSearch::comparesAsAscii(paragraphEnd) && TagSearch::comparesAsAscii(spanEnd) &&
              TagSearch::comparesAsAscii(linkEnd));

// The class may stand among others in the attribute, while the word boundaries keep
// "nowplaying_txt2" out. The lazy capture ends at the first closing tag. The two tokens have to
// stay in step with the class name and the closing tag written in the expression.
const TagSearch::ElementPattern linePattern = TagSearch::element(
    uR"(<p\b[^>]*\bclass\s*=\s*['"][^'"]*\bnowplaying_txt\b[^'"]*['"][^>]*>(.*?)</p\s*>)",
    lineToken, paragraphEnd);
const TagSearch::ElementPattern timePattern = TagSearch::element(
    uR"(<span\b[^>]*\bclass\s*=\s*['"][^'"]*\bnowplaying_time\b[^'"]*['"][^>]*>(.*?)</span\s*>)",
    timeToken, spanEnd);
const TagSearch::ElementPattern songPattern = TagSearch::element(
    uR"(<a\b[^>]*\bclass\s*=\s*['"][^'"]*\bnowplaying_song\b[^'"]*['"][^>]*>(.*?)</a\s*>)",
    songToken, linkEnd);

} // namespace

// Finds the line first, then the time and the song inside it, so that both belong to the same
// entry. A step that finds nothing usable ends the parse with a format failure, and no partly
// filled track is returned.
ParseResult parseTokyoFM(std::string_view page)
{
    // The outer result tells whether the search itself worked, the inner one whether it found an
    // element; both have to be tested before the range is read.
    const auto lineRange = TagSearch::firstElement(linePattern, page);
    if (!lineRange || !*lineRange) {
        return std::unexpected(RadioSource::Failure::format());
    }
    const std::string_view line =
        page.substr((*lineRange)->start, (*lineRange)->end - (*lineRange)->start);
    const auto timeRange = TagSearch::firstElement(timePattern, line);
    if (!timeRange || !*timeRange) {
        return std::unexpected(RadioSource::Failure::format());
    }
    const auto songRange = TagSearch::firstElement(songPattern, line);
    if (!songRange || !*songRange) {
        return std::unexpected(RadioSource::Failure::format());
    }
    // These ranges count from the start of the line, not of the page, so the text must be taken
    // from the line.
    const icu::UnicodeString rawTime = TagSearch::utf16(line, **timeRange);
    const icu::UnicodeString rawSong = TagSearch::utf16(line, **songRange);

    const std::optional<icu::UnicodeString> time = HtmlText::plainText(rawTime);
    if (!time) {
        return std::unexpected(RadioSource::Failure::format());
    }
    // The page prints a range ("14:05 - 14:09"); the song went on air at its start.
    const std::optional<icu::UnicodeString> airedAt =
        HtmlText::firstCapture(uR"(^((?:[01]?[0-9]|2[0-9]):[0-5][0-9])(?:\s*-.*)?$)", *time);
    // The expression is anchored at both ends: "14:05 - 14:09" gives "14:05", but "14:05 x" fails.
    // Hours run up to 29, and "9:05" stays without a leading zero.
    if (!airedAt) {
        return std::unexpected(RadioSource::Failure::format());
    }

    const std::optional<icu::UnicodeString> song = HtmlText::plainText(rawSong);
    if (!song) {
        return std::unexpected(RadioSource::Failure::format());
    }
    const std::optional<SongPieces> pieces = splitSong(*song);
    // A song without a separator is refused like one with an unusable half, rather than passed on
    // as a title alone.
    if (!pieces || !HtmlText::isTrackField(pieces->title) ||
        !HtmlText::isTrackField(pieces->artist)) {
        return std::unexpected(RadioSource::Failure::format());
    }
    return RadioTrack{
        .title = HtmlText::toUtf8(pieces->title),
        .artist = HtmlText::toUtf8(pieces->artist),
        .airedAt = HtmlText::toUtf8(*airedAt),
        .artworkURL = std::nullopt,
    };
}
