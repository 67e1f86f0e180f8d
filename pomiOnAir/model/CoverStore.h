// SPDX-License-Identifier: MIT
#pragma once

#include "Bytes.h"
#include "Environment.h"
#include "RadioReading.h"
#include "RadioStation.h"
#include "RadioTrack.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// The covers a user registers for songs of the stations whose pages show none: one small JPEG
// per song on this computer, named after the song's folded title and artist.
namespace CoverTexts {
inline constexpr std::string_view choose = "画像を選ぶ…";
inline constexpr std::string_view remove = "登録した画像を外す";
inline constexpr std::string_view storeFailed =
    "画像を登録できませんでした。別の画像をお試しください。";
inline constexpr std::string_view removeFailed = "登録した画像を外せませんでした。";
inline constexpr std::string_view ok = "OK";
} // namespace CoverTexts

// The longer side of a stored cover, in pixels, and its JPEG quality.
inline constexpr int storedCoverSide = 240;
inline constexpr int storedCoverQuality = 85;

// Whether a registered cover may stand in for the reading's artwork: TOKYO FM and InterFM only
// (J-WAVE pages carry covers), a reading with a track, and never the demo sample.
bool isCoverEligible(RadioStation station, const RadioReading& reading);

enum class CoverMenuAction { choose, remove };

struct CoverMenuItem {
    std::string_view text;
    CoverMenuAction action;

    bool operator==(const CoverMenuItem&) const = default;
};

// The cover menu's items: choosing always, removing only while a cover is registered.
std::vector<CoverMenuItem> coverMenuItems(bool hasLocalCover);

// The file picker's title: the track's title as shown, in corner brackets.
std::string coverPickerTitle(const RadioTrack& track);

// The text a cover is found by: "<bytes>:<title><bytes>:<artist>" of the title and the artist,
// each case- and width-folded with white-space runs made one space and the ends trimmed.
std::string coverKey(const RadioTrack& track);
// The SHA-256 of coverKey in lower-case hex, with ".jpg".
std::string coverFileName(const RadioTrack& track);

// $XDG_DATA_HOME/pomiOnAir/Track Covers, with ~/.local/share when the variable is unset.
std::filesystem::path coversDirectory(const Environment& environment);

struct CoverStoreError {
    enum class Kind {
        // The file could not be read or decoded as an image.
        unreadableImage,
        // The thumbnail could not be encoded as JPEG.
        encoding,
        // The covers directory could not be created.
        directory,
        // The JPEG could not be written in place.
        write,
    };

    Kind kind;
    std::error_code code;

    bool operator==(const CoverStoreError&) const = default;
};

// Stores an upright thumbnail of the image file as the track's cover, replacing any earlier one
// in a single step: a failure at any point leaves the earlier file as it was.
std::expected<void, CoverStoreError> storeCover(const std::filesystem::path& image,
                                                const RadioTrack& track,
                                                const std::filesystem::path& directory);
// Removes the track's cover; a cover that is not there counts as removed.
std::expected<void, std::error_code> deleteCover(const RadioTrack& track,
                                                 const std::filesystem::path& directory);
// The stored cover's bytes; nothing when it is missing or cannot be read.
std::optional<Bytes> readCover(const RadioTrack& track, const std::filesystem::path& directory);
