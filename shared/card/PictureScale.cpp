// SPDX-License-Identifier: MIT
#include "PictureScale.h"

#include <charconv>
#include <cmath>

namespace {

constexpr double maximumScale = 16;

} // namespace

std::expected<double, std::string> pictureScale(std::string_view text)
{
    double scale = 0;
    // from_chars, unlike strtod, reads no locale, no leading space and no hexadecimal.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), scale);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(scale) ||
        scale <= 0 || scale > maximumScale) {
        return std::unexpected("--scale needs a number above 0 and at most 16, not \"" +
                               std::string(text) + "\"");
    }
    return scale;
}
