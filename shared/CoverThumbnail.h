// SPDX-License-Identifier: MIT
#pragma once

#include "Bytes.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>

// How much work one picture may cost before it is given up. A few bytes can ask a decoder for
// seconds of work: a JPEG that repeats its scans, a large canvas in a compact format.
struct DecodeLimits {
    // Progressive JPEGs as encoders write them have about ten scans.
    int maxJpegScans = 100;
    // The whole thumbnail, from the first byte read to the JPEG written. An ordinary cover takes
    // a few milliseconds, a camera photo a few tens.
    std::chrono::milliseconds maxDecodeTime{500};
    // Some decoders (AVIF and the other HEIF, JPEG XL) produce the whole picture in one call that
    // nothing interrupts, so the time limit is only looked at once they return. Their pictures
    // are held to what they decode well within that limit: a flat 2048 x 2048 AVIF takes about
    // 0.15 s here, and real pictures cost more.
    std::uint64_t maxUninterruptiblePixels = 2048 * 2048;
    // What libjpeg may allocate for one picture. A baseline JPEG is decoded a band of rows at a
    // time, scaled down as it is read; a progressive one holds every DCT coefficient of the
    // picture until its last scan, two bytes a sample: 147 MB for 7000 x 7000 at 4:2:0, twice
    // that without chroma subsampling. A larger need is refused before any of it is taken.
    long maxJpegMemory = 160'000'000;
};

struct ThumbnailSettings {
    // The longest side in pixels; smaller images keep their size.
    int longestSide;
    // JPEG quality, 1 to 100.
    int jpegQuality;
    DecodeLimits limits{};
    // A file the decoder warns about (cut short, a corrupt segment) is refused instead of giving
    // the picture as far as it decodes, grey beyond.
    bool refuseDamaged = false;
};

enum class ThumbnailError {
    // Not an image the decoder takes, or too large or too costly to decode safely.
    undecodable,
    // The JPEG encoder failed.
    unencodable,
};

// An image reduced to a JPEG: decoded from the full image (first frame), its orientation
// applied, longest side at most the settings' (never enlarged), metadata stripped.
std::expected<Bytes, ThumbnailError> makeThumbnail(const Bytes& image, ThumbnailSettings settings);

// A cover reduced for readings and the cache: decoded from the full image (first frame), its
// orientation applied, longest side at most 160 pixels (never enlarged), JPEG at quality 0.78.
// Nothing when the bytes are not an image the decoder takes, or too large or too costly to
// decode safely.
std::optional<Bytes> makeCoverThumbnail(const Bytes& image);
