// SPDX-License-Identifier: MIT
#include "WidgetStation.h"

// Joins name and frequency with a space, or gives a fixed label when the id names no station.
std::string WidgetStation::title() const
{
    const std::optional<RadioStation> named = station();
    if (!named) {
        return "放送局不明";
    }
    std::string text(displayName(*named));
    text += ' ';
    text += frequency(*named);
    return text;
}
