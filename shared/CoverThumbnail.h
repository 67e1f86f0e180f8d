#pragma once

#include "Bytes.h"

#include <optional>

// A cover reduced for readings and the cache: decoded from the full image (first frame), its
// orientation applied, longest side at most 160 pixels (never enlarged), JPEG at quality 0.78.
// Nothing when the bytes are not an image the decoder takes, or too large to decode safely.
std::optional<Bytes> makeCoverThumbnail(const Bytes& image);
