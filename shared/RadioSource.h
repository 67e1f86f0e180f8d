// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace RadioSource {

// The one error type of the source side: page fetch and page parsers.
struct Failure {
    enum class Kind { status, response, format, unavailable, noRecentTracks };

    Kind kind = Kind::format;
    // The HTTP status code; meaningful for Kind::status only.
    int statusCode = 0;

    static constexpr Failure status(int code) { return {Kind::status, code}; }

    static constexpr Failure response() { return {Kind::response, 0}; }

    static constexpr Failure format() { return {Kind::format, 0}; }

    static constexpr Failure unavailable() { return {Kind::unavailable, 0}; }

    static constexpr Failure noRecentTracks() { return {Kind::noRecentTracks, 0}; }

    // The Japanese message that ends up as a reading's detail text.
    std::string errorDescription() const;
    // The case name ("noRecentTracks"), for machine-readable output.
    std::string_view name() const;

    bool operator==(const Failure&) const = default;
};

} // namespace RadioSource
