// SPDX-License-Identifier: MIT
#include "RadioMainContent.h"

namespace RadioMainContent {

namespace {

// Zero bytes count as no cover, just like an absent value, so an empty cover never replaces the
// downloaded artwork.
bool hasCover(const std::optional<Bytes>& localCover)
{
    return localCover && !localCover->empty();
}

} // namespace

// Works on its own copy, so the caller's reading keeps the downloaded artwork.
RadioReading readingWithCover(RadioReading reading, const std::optional<Bytes>& localCover)
{
    if (hasCover(localCover)) {
        reading.artwork = localCover;
    }
    return reading;
}

Content content(RadioStation station, const RadioReading& reading,
                const std::optional<Bytes>& localCover, bool shown, bool isLoading,
                std::string_view version)
{
    Content result;
    for (RadioStation each : RadioStations::allCases) {
        result.stations.push_back(
            {each, std::string(displayName(each)) + "  " + std::string(frequency(each))});
    }
    result.selected = station;
    // Otherwise coverItems stays empty, which makes hasCoverMenu() false.
    if (isCoverEligible(station, reading)) {
        result.coverItems = coverMenuItems(hasCover(localCover));
    }
    // Names what the toggle will do next, hence "hide" while the card is shown.
    result.cardToggleTitle = shown ? "カードを隠す" : "カードを表示";
    result.refreshEnabled = !isLoading;
    result.version = std::string(version);
    // Reads result.version, so it must come after that assignment.
    result.versionAccessibleName = "アプリのバージョン " + result.version;
    return result;
}

} // namespace RadioMainContent
