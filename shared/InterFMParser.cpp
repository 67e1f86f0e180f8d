#include "HtmlText.h"
#include "RadioPageParser.h"

namespace {

struct RawItem {
    icu::UnicodeString date;
    icu::UnicodeString time;
    icu::UnicodeString title;
    icu::UnicodeString artist;
};

// The item must carry all four fields, the date too, although only the time is kept: an item
// without a date is not the shape this parser knows.
std::optional<RawItem> rawItem(const icu::UnicodeString& item)
{
    std::optional<icu::UnicodeString> date = HtmlText::firstCapture(
        uR"(<span\b[^>]*\bclass\s*=\s*['"][^'"]*(?<![\w-])music-list__date(?![\w-])[^'"]*['"][^>]*>(.*?)</span\s*>)",
        item);
    if (!date) {
        return std::nullopt;
    }
    std::optional<icu::UnicodeString> time = HtmlText::firstCapture(
        uR"(<span\b[^>]*\bclass\s*=\s*['"][^'"]*(?<![\w-])music-list__time(?![\w-])[^'"]*['"][^>]*>(.*?)</span\s*>)",
        item);
    if (!time) {
        return std::nullopt;
    }
    std::optional<icu::UnicodeString> title = HtmlText::firstCapture(
        uR"(<h3\b[^>]*\bclass\s*=\s*['"][^'"]*(?<![\w-])music-list__title(?![\w-])[^'"]*['"][^>]*>(.*?)</h3\s*>)",
        item);
    if (!title) {
        return std::nullopt;
    }
    std::optional<icu::UnicodeString> artist = HtmlText::firstCapture(
        uR"(<h4\b[^>]*\bclass\s*=\s*['"][^'"]*(?<![\w-])music-list__artist(?![\w-])[^'"]*['"][^>]*>(.*?)</h4\s*>)",
        item);
    if (!artist) {
        return std::nullopt;
    }
    return RawItem{std::move(*date), std::move(*time), std::move(*title), std::move(*artist)};
}

} // namespace

ParseResult parseInterFM(const icu::UnicodeString& page)
{
    const std::optional<icu::UnicodeString> list = HtmlText::firstCapture(
        uR"(<ul\b[^>]*\bclass\s*=\s*['"][^'"]*(?<![\w-])music-search__music-list(?![\w-])[^'"]*['"][^>]*>(.*?)</ul\s*>)",
        page);
    if (!list) {
        return std::unexpected(RadioSource::Failure::format());
    }
    const std::optional<icu::UnicodeString> uncommented = HtmlText::removingComments(*list);
    if (!uncommented) {
        return std::unexpected(RadioSource::Failure::format());
    }
    // The page keeps the list element when nothing has aired yet (or only commented-out
    // entries), and that is a state of the station, not a page we cannot read.
    if (HtmlText::trimmed(*uncommented).isEmpty()) {
        return std::unexpected(RadioSource::Failure::noRecentTracks());
    }

    const std::optional<icu::UnicodeString> item = HtmlText::firstCapture(
        uR"(<li\b[^>]*\bclass\s*=\s*['"][^'"]*(?<![\w-])music-list__item(?![\w-])[^'"]*['"][^>]*>(.*?)</li\s*>)",
        *uncommented);
    if (!item) {
        return std::unexpected(RadioSource::Failure::format());
    }
    const std::optional<RawItem> raw = rawItem(*item);
    if (!raw) {
        return std::unexpected(RadioSource::Failure::format());
    }

    const std::optional<icu::UnicodeString> title = HtmlText::plainText(raw->title);
    const std::optional<icu::UnicodeString> artist = HtmlText::plainText(raw->artist);
    const std::optional<icu::UnicodeString> time = HtmlText::plainText(raw->time);
    if (!title || !artist || !time) {
        return std::unexpected(RadioSource::Failure::format());
    }
    if (!HtmlText::isTrackField(*title) || !HtmlText::isTrackField(*artist)) {
        return std::unexpected(RadioSource::Failure::format());
    }
    const std::optional<icu::UnicodeString> date = HtmlText::plainText(raw->date);
    if (!date || !HtmlText::matchesPattern(
                     uR"(^\d{4}\.(?:0[1-9]|1[0-2])\.(?:0[1-9]|[12]\d|3[01])$)", *date)) {
        return std::unexpected(RadioSource::Failure::format());
    }
    if (!HtmlText::matchesPattern(u"^(?:[01]?[0-9]|2[0-3]):[0-5][0-9]$", *time)) {
        return std::unexpected(RadioSource::Failure::format());
    }
    return RadioTrack{
        .title = HtmlText::toUtf8(*title),
        .artist = HtmlText::toUtf8(*artist),
        .airedAt = HtmlText::toUtf8(*time),
        .artworkURL = std::nullopt,
    };
}
