// SPDX-License-Identifier: MIT
#include "RadioJson.h"

#include "ParsedURL.h"

#include <string>

// Converts stations and tracks to and from JSON through the to_json and from_json functions that
// nlohmann::json finds by argument type. A station travels as its raw value string, a track as an
// object. Both decoders check the input first and write to the output argument last.
void to_json(nlohmann::json& json, RadioStation station)
{
    json = std::string(rawValue(station));
}

void from_json(const nlohmann::json& json, RadioStation& station)
{
    // get_ref throws a type error for a number, null or any other non-string value, so the lookup
    // below sees text only.
    const auto& text = json.get_ref<const nlohmann::json::string_t&>();
    std::optional<RadioStation> found = RadioStations::fromRawValue(text);
    if (!found) {
        throw nlohmann::json::other_error::create(501, "\"" + text + "\" is not a station", &json);
    }
    station = *found;
}

void to_json(nlohmann::json& json, const RadioTrack& track)
{
    // Each inner pair starts with a string, so the braces build a JSON object and not an array.
    json = {{"title", track.title}, {"artist", track.artist}, {"airedAt", track.airedAt}};
    if (track.artworkURL) {
        json["artworkURL"] = *track.artworkURL;
    }
}

void from_json(const nlohmann::json& json, RadioTrack& track)
{
    // Decoding goes into a local, so an exception from a missing key or a wrong type leaves the
    // caller's track unchanged.
    RadioTrack decoded;
    json.at("title").get_to(decoded.title);
    json.at("artist").get_to(decoded.artist);
    json.at("airedAt").get_to(decoded.airedAt);
    if (auto url = json.find("artworkURL"); url != json.end() && !url->is_null()) {
        const auto& text = url->get_ref<const nlohmann::json::string_t&>();
        if (!parseURL(text)) {
            throw nlohmann::json::other_error::create(
                501, "\"" + text + "\" is not an absolute URL", &*url);
        }
        // The original text is stored, not the parsed form, because tracks compare the URL by its
        // full text.
        decoded.artworkURL = text;
    }
    track = std::move(decoded);
}
