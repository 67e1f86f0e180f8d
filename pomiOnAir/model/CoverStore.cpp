// SPDX-License-Identifier: MIT
#include "CoverStore.h"

#include "AtomicFile.h"
#include "CoverThumbnail.h"
#include "PrivateFiles.h"
#include "Sha256.h"
#include "TextFolding.h"
#include "XdgPaths.h"

#include <fstream>
#include <iterator>

namespace {

// Far above any photo a camera takes; a larger pick is not an image worth reading into memory.
constexpr std::uintmax_t maxImageFileBytes = 256 * 1024 * 1024;

std::optional<Bytes> readWholeFile(const std::filesystem::path& path)
{
    std::error_code error;
    // Not a folder, nor a pipe that would block the GUI thread.
    if (!std::filesystem::is_regular_file(path, error) ||
        std::filesystem::file_size(path, error) > maxImageFileBytes || error) {
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    Bytes bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace

bool isCoverEligible(RadioStation station, const RadioReading& reading)
{
    return station != RadioStation::jWave && reading.track.has_value() &&
           reading.status != RadioStatus::demo;
}

std::vector<CoverMenuItem> coverMenuItems(bool hasLocalCover)
{
    std::vector<CoverMenuItem> items{{CoverTexts::choose, CoverMenuAction::choose}};
    if (hasLocalCover) {
        items.push_back({CoverTexts::remove, CoverMenuAction::remove});
    }
    return items;
}

std::string coverPickerTitle(const RadioTrack& track)
{
    return "「" + track.title + "」のジャケット画像";
}

std::string coverKey(const RadioTrack& track)
{
    const std::string title = foldedText(track.title);
    const std::string artist = foldedText(track.artist);
    return std::to_string(title.size()) + ":" + title + std::to_string(artist.size()) + ":" +
           artist;
}

std::string coverFileName(const RadioTrack& track)
{
    return sha256Hex(coverKey(track)) + ".jpg";
}

std::filesystem::path coversDirectory(const Environment& environment)
{
    return xdgDirectory(environment, "XDG_DATA_HOME", ".local/share") / "pomiOnAir" /
           "Track Covers";
}

namespace {

// A picture the user picked on purpose is often a phone's or camera's photo, HEIC among them:
// it gets more time and size than a downloaded cover does, within the same pixel bound.
constexpr DecodeLimits pickedPictureLimits{.maxJpegScans = 100,
                                           .maxDecodeTime = std::chrono::seconds(5),
                                           .maxUninterruptiblePixels = 50'000'000};

} // namespace

std::expected<void, CoverStoreError> storeCover(const std::filesystem::path& image,
                                                const RadioTrack& track,
                                                const std::filesystem::path& directory)
{
    const std::optional<Bytes> source = readWholeFile(image);
    if (!source) {
        return std::unexpected(CoverStoreError{CoverStoreError::Kind::unreadableImage,
                                               std::make_error_code(std::errc::io_error)});
    }
    const std::expected<Bytes, ThumbnailError> jpeg =
        makeThumbnail(*source, {.longestSide = storedCoverSide,
                                .jpegQuality = storedCoverQuality,
                                .limits = pickedPictureLimits,
                                // Half a photo, grey below, is no cover to keep.
                                .refuseDamaged = true});
    if (!jpeg) {
        const bool decoding = jpeg.error() == ThumbnailError::undecodable;
        return std::unexpected(CoverStoreError{
            decoding ? CoverStoreError::Kind::unreadableImage : CoverStoreError::Kind::encoding,
            std::make_error_code(decoding ? std::errc::illegal_byte_sequence
                                          : std::errc::io_error)});
    }
    std::error_code error = createPrivateDirectories(directory);
    if (error) {
        return std::unexpected(CoverStoreError{CoverStoreError::Kind::directory, error});
    }
    error = writeFileAtomically(directory / coverFileName(track), *jpeg);
    if (error) {
        return std::unexpected(CoverStoreError{CoverStoreError::Kind::write, error});
    }
    return {};
}

std::expected<void, std::error_code> deleteCover(const RadioTrack& track,
                                                 const std::filesystem::path& directory)
{
    std::error_code error;
    // remove() reports a missing file as false without an error: that is the removal we want.
    std::filesystem::remove(directory / coverFileName(track), error);
    if (error) {
        return std::unexpected(error);
    }
    return {};
}

std::optional<Bytes> readCover(const RadioTrack& track, const std::filesystem::path& directory)
{
    return readWholeFile(directory / coverFileName(track));
}
