// SPDX-License-Identifier: MIT
#pragma once

#include "Bytes.h"
#include "CoverStore.h"
#include "RadioReading.h"
#include "RadioStation.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the main window shows, as a value computed from the model's published fields. The view
// lays it out; which controls exist and which are enabled is decided here.
namespace RadioMainContent {

inline constexpr std::string_view pickerLabel = "選局";
inline constexpr std::string_view coverMenuTitle = "ジャケット画像";
inline constexpr std::string_view coverMenuHelp =
    "このコンピュータだけに保存し、同じ曲が掲載されたときに表示します。";
inline constexpr std::string_view helpLine =
    "常駐カードは上部をドラッグして移動できます。アプリを開かず使うなら、pomiRadioWidget "
    "の「ウィジェットを追加…」から追加してください。";
inline constexpr std::string_view refreshTitle = "更新";
inline constexpr std::string_view pageLinkTitle = "公式ページ";

struct StationRow {
    RadioStation station;
    // The station's name, two spaces and its frequency: "J-WAVE  81.3 FM".
    std::string label;

    bool operator==(const StationRow&) const = default;
};

struct Content {
    std::vector<StationRow> stations;
    RadioStation selected = RadioStation::jWave;
    // Empty when the cover menu is absent.
    std::vector<CoverMenuItem> coverItems;
    std::string cardToggleTitle;
    bool refreshEnabled = true;
    std::string version;
    std::string versionAccessibleName;

    bool hasCoverMenu() const { return !coverItems.empty(); }

    bool operator==(const Content&) const = default;
};

// The reading that the cards draw: a registered cover replaces the downloaded artwork.
RadioReading readingWithCover(RadioReading reading, const std::optional<Bytes>& localCover);

Content content(RadioStation station, const RadioReading& reading,
                const std::optional<Bytes>& localCover, bool shown, bool isLoading,
                std::string_view version);

} // namespace RadioMainContent
