// SPDX-License-Identifier: MIT
#pragma once

#include "RadioStation.h"

#include <optional>
#include <string>
#include <string_view>

// What the application and the widget know of each other, in one place: the kind under which
// the widget is declared, whose timelines the application asks to reload, and the link that a
// tap on the widget opens and that the application follows.

inline constexpr std::string_view nowPlayingWidgetKind = "pomiRadio.NowPlaying";

// "pomionair://station/" and the station's raw value.
std::string stationLink(RadioStation station);

// The station a pomionair://station/<raw value> link names. Scheme and host are compared as
// written; only the last path component counts, percent-decoded and without a trailing "/", and
// the query and fragment play no part. Nothing for any other text.
std::optional<RadioStation> stationFromLink(std::string_view url);
