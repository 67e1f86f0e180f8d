// SPDX-License-Identifier: MIT
#pragma once

#include "RadioReading.h"
#include "RadioSource.h"
#include "RadioStation.h"
#include "RadioTrack.h"

#include <nlohmann/json.hpp>

// The commands' machine-readable lines (pomi, pomiRadioWidget), keys in the order a person
// reads them.
nlohmann::ordered_json trackJson(const RadioTrack& track);
nlohmann::ordered_json failureJson(const RadioSource::Failure& failure);
nlohmann::ordered_json readingJson(RadioStation station, const RadioReading& reading);

// "2026-12-22T09:38:00.123Z"
std::string utcTimestamp(RadioTime time);
