// SPDX-License-Identifier: MIT
#include "JsonOutput.h"

#include <ctime>
#include <iomanip>
#include <sstream>

// Turns tracks, failures and readings into JSON objects whose keys keep their insertion order.
// readingJson nests trackJson's object and writes its time through utcTimestamp. Missing parts of
// a reading stay as keys with null, whereas a track without artwork lacks that key altogether.
nlohmann::ordered_json trackJson(const RadioTrack& track)
{
    nlohmann::ordered_json json{
        {"title", track.title}, {"artist", track.artist}, {"airedAt", track.airedAt}};
    if (track.artworkURL) {
        json["artworkURL"] = *track.artworkURL;
    }
    return json;
}

nlohmann::ordered_json failureJson(const RadioSource::Failure& failure)
{
    return {{"failure", failure.name()}, {"message", failure.errorDescription()}};
}

nlohmann::ordered_json readingJson(RadioStation station, const RadioReading& reading)
{
    nlohmann::ordered_json json;
    json["station"] = rawValue(station);
    json["status"] = statusName(reading.status);
    json["track"] = reading.track ? trackJson(*reading.track) : nlohmann::ordered_json();
    json["checkedAt"] =
        reading.checkedAt ? nlohmann::ordered_json(utcTimestamp(*reading.checkedAt)) : nullptr;
    json["detail"] = reading.detail ? nlohmann::ordered_json(*reading.detail) : nullptr;
    // Only the image's size is written: an empty image gives 0, a missing one null.
    json["artworkBytes"] =
        reading.artwork ? nlohmann::ordered_json(reading.artwork->size()) : nullptr;
    return json;
}

std::string utcTimestamp(RadioTime time)
{
    // floor rounds towards the past, so the remainder is never negative: half a second before 1970
    // gives 23:59:59 and 500 ms. Zero padding turns 7 ms into ".007".
    const auto milliseconds = std::chrono::floor<std::chrono::milliseconds>(time);
    const auto seconds = std::chrono::floor<std::chrono::seconds>(milliseconds);
    const std::time_t clock = std::chrono::system_clock::to_time_t(seconds);
    std::tm utc{};
    gmtime_r(&clock, &utc);
    std::ostringstream text;
    text << std::put_time(&utc, "%Y-%m-%dT%H:%M:%S") << '.' << std::setw(3) << std::setfill('0')
         << (milliseconds - seconds).count() << 'Z';
    return text.str();
}
