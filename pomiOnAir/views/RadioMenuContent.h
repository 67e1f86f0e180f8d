#pragma once

#include "RadioReading.h"
#include "RadioStation.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the tray menu shows, as a value: the summary of the reading and the commands, in menu
// order. The tray view turns it into menu items and wires each action to the model.
namespace RadioMenuContent {

inline constexpr std::string_view separator = " · ";
inline constexpr int titleLimit = 40;
inline constexpr int artistLimit = 38;

enum class Action {
    none,
    openMainWindow,
    selectStation,
    toggleDesktopCard,
    refresh,
    openPage,
    quit
};

struct Entry {
    enum class Kind { summary, separator, command, submenu };

    Kind kind = Kind::command;
    std::string text;
    Action action = Action::none;
    bool enabled = true;
    // Station items: the station they select, and whether it is the current one.
    std::optional<RadioStation> station;
    bool checked = false;
    std::vector<Entry> items;

    bool operator==(const Entry&) const = default;
};

std::vector<std::string> summaryLines(const RadioReading& reading, RadioStation station);

std::vector<Entry> entries(const RadioReading& reading, RadioStation station, bool shown,
                           bool isLoading);

} // namespace RadioMenuContent
