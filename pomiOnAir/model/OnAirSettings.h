// SPDX-License-Identifier: MIT
#pragma once

#include "DefaultsStore.h"
#include "RadioStation.h"

#include <optional>
#include <string>
#include <string_view>

// One key of the application's defaults store: its name, the type of its value, how the value
// is written as text, and what it reads as when it is absent or cannot be read.
template <typename Value>
struct Setting {
    std::string_view key;
    Value fallback;
    std::optional<Value> (*decode)(std::string_view text);
    std::string (*encode)(const Value& value);

    Value read(const DefaultsStore& store) const
    {
        const std::optional<std::string> text = store.text(key);
        if (!text) {
            return fallback;
        }
        return decode(*text).value_or(fallback);
    }

    // False when the store could not write it.
    bool write(DefaultsStore& store, const Value& value) const
    {
        return store.setText(key, encode(value));
    }
};

namespace SettingText {

inline std::optional<std::string> decodeText(std::string_view text)
{
    return std::string(text);
}

inline std::string encodeText(const std::string& value)
{
    return value;
}

inline std::optional<RadioStation> decodeStation(std::string_view text)
{
    return RadioStations::fromRawValue(text);
}

inline std::string encodeStation(const RadioStation& station)
{
    return std::string(rawValue(station));
}

// "1" is on; anything else is off.
inline std::optional<bool> decodeSwitch(std::string_view text)
{
    return text == "1";
}

inline std::string encodeSwitch(const bool& on)
{
    return on ? "1" : "0";
}

} // namespace SettingText

// Every key the application keeps. The reading cache's keys belong to the core, which every
// program shares.
namespace OnAirSettings {

// The station the user picked; J-WAVE unless the text is exactly a raw value.
inline constexpr Setting<RadioStation> selectedStation{
    "selected-radio-station", RadioStation::jWave, SettingText::decodeStation,
    SettingText::encodeStation};

// The build number for which the application last asked the widget to reload at launch; empty
// before the first such reload.
inline constexpr Setting<std::string> widgetBuildRefresh{
    "last-widget-build-refresh", "", SettingText::decodeText, SettingText::encodeText};

// Where the desktop card was let go, "{x, y}" as the card placement reads and writes it; empty
// before the first drag.
inline constexpr Setting<std::string> desktopCardOrigin{
    "desktop-card-origin.v1", "", SettingText::decodeText, SettingText::encodeText};

// Whether a change of song is told in a notification; off until switched on.
inline constexpr Setting<bool> songChangeNotifications{
    "song-change-notifications", false, SettingText::decodeSwitch, SettingText::encodeSwitch};

} // namespace OnAirSettings
