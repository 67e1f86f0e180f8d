// SPDX-License-Identifier: MIT
#include "RadioWidgetSettings.h"

// Resolves the choice in two steps, a missing one first, then an id without a station.
RadioStation RadioWidgetSettings::resolvedStation() const
{
    if (!selectedStation) {
        return RadioStation::jWave;
    }
    return selectedStation->station().value_or(RadioStation::jWave);
}
