#pragma once

#include "Bytes.h"

#include <expected>
#include <optional>

struct ThumbnailSettings {
    // The longest side in pixels; smaller images keep their size.
    int longestSide;
    // JPEG quality, 1 to 100.
    int jpegQuality;
};

enum class ThumbnailError {
    // Not an image the decoder takes, or too large to decode safely.
    undecodable,
    // The JPEG encoder failed.
    unencodable,
};

// An image reduced to a JPEG: decoded from the full image (first frame), its orientation
// applied, longest side at most the settings' (never enlarged), metadata stripped.
std::expected<Bytes, ThumbnailError> makeThumbnail(const Bytes& image, ThumbnailSettings settings);

// A cover reduced for readings and the cache: decoded from the full image (first frame), its
// orientation applied, longest side at most 160 pixels (never enlarged), JPEG at quality 0.78.
// Nothing when the bytes are not an image the decoder takes, or too large to decode safely.
std::optional<Bytes> makeCoverThumbnail(const Bytes& image);
