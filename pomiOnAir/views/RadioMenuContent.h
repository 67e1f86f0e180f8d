// SPDX-License-Identifier: MIT
#pragma once

#include "RadioReading.h"
#include "RadioStation.h"
#include "SongHistory.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the tray menu shows, as one value: the summary of the reading, the commands, the song
// rows and the switches, in menu order. The menu views only draw it and wire each action; the
// main window's menu bar draws the same value.
namespace RadioMenuContent {

inline constexpr std::string_view separator = " · ";
inline constexpr int titleLimit = 40;
inline constexpr int artistLimit = 38;
inline constexpr std::size_t historyLength = 10;
inline constexpr int historyTextLimit = 40;

enum class Action {
    none,
    openMainWindow,
    selectStation,
    toggleDesktopCard,
    refresh,
    openPage,
    // Puts the entry's `copied` text on the clipboard.
    copy,
    toggleNotifications,
    // Adds the entry's artist to the favourites, or removes it.
    toggleFavouriteArtist,
    openFavourites,
    // Opens the entry's url in the user's browser.
    openLink,
    toggleLoginItem,
    quit
};

struct Entry {
    enum class Kind { summary, separator, command, submenu };

    Kind kind = Kind::command;
    // Names the item across refreshes ("refresh", "station.jWave", "history.3"), so that a view
    // changes the item it already shows rather than making a new one.
    std::string id;
    std::string text;
    Action action = Action::none;
    bool enabled = true;
    // Station items: the station they select.
    std::optional<RadioStation> station;
    std::string copied;
    std::string artist;
    std::string url;
    // A switch shows a check box; an item that is not a switch but checked carries a check mark
    // (the current station).
    bool checkable = false;
    bool checked = false;
    std::vector<Entry> items;

    bool operator==(const Entry&) const = default;
};

// Everything the menu is computed from.
struct State {
    RadioReading reading;
    RadioStation station = RadioStation::jWave;
    bool shown = false;
    bool isLoading = false;
    // The station's recent plays, newest first; none when there is no history to read.
    std::optional<std::vector<SongPlay>> history;
    bool notifications = false;
    // Whether the current song's artist is a favourite; none when the menu offers no
    // favourites.
    std::optional<bool> favouriteArtist;
    // Whether songs offer "曲を探す", the search on the music services.
    bool songSearch = false;
    // Whether the program starts at login; none when the menu offers no such switch.
    std::optional<bool> startsAtLogin;
};

std::vector<std::string> summaryLines(const RadioReading& reading, RadioStation station);

// "Title / Artist", as a song is copied.
std::string songText(std::string_view title, std::string_view artist);

// The tray icon's tooltip: the song and, below it, the station with the status.
std::string toolTip(const RadioReading& reading, RadioStation station);

std::vector<Entry> entries(const State& state);

} // namespace RadioMenuContent
