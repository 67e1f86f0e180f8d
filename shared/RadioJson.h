// SPDX-License-Identifier: MIT
#pragma once

#include "RadioStation.h"
#include "RadioTrack.h"

#include <nlohmann/json.hpp>

// JSON coding. A station is its raw value as a JSON string; decoding any other string throws
// (nlohmann::json::exception). A track is an object with "title", "artist", "airedAt" (required
// strings) and "artworkURL" (written only when present; missing or null reads as none).
void to_json(nlohmann::json& json, RadioStation station);
void from_json(const nlohmann::json& json, RadioStation& station);
void to_json(nlohmann::json& json, const RadioTrack& track);
void from_json(const nlohmann::json& json, RadioTrack& track);
