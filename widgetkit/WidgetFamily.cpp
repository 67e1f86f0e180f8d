// SPDX-License-Identifier: MIT
#include "WidgetFamily.h"

// Maps each family to its size and its stored name; the reverse lookup goes through familyName, so
// both directions share one set of names.
QSize widgetSize(WidgetFamily family)
{
    switch (family) {
    case WidgetFamily::systemSmall:
        return {170, 170};
    case WidgetFamily::systemMedium:
        return {364, 170};
    }
    return {170, 170};
}

std::string_view familyName(WidgetFamily family)
{
    switch (family) {
    case WidgetFamily::systemSmall:
        return "small";
    case WidgetFamily::systemMedium:
        return "medium";
    }
    return "small";
}

std::optional<WidgetFamily> familyFromName(std::string_view name)
{
    // Names must match exactly; a new family has to join this list by hand.
    for (WidgetFamily family : {WidgetFamily::systemSmall, WidgetFamily::systemMedium}) {
        if (familyName(family) == name) {
            return family;
        }
    }
    return std::nullopt;
}
