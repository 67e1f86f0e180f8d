#pragma once

#include "RadioStation.h"

#include <string>

// The link a tap on the widget opens: the application, switched to the station.
inline std::string widgetURL(RadioStation station)
{
    return "pomionair://station/" + std::string(rawValue(station));
}
