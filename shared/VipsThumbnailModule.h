// SPDX-License-Identifier: MIT
#pragma once

// The boundary between the process and the loadable module that holds libvips. libvips brings
// several dozen libraries and its own decoder plug-ins, which the common JPEG cover never needs,
// so they are loaded only when the first cover of another format arrives. Plain C, so that the
// module and the programs share no C++ library state.

#include <cstddef>
#include <cstdint>

extern "C" {

enum PomiVipsResult {
    pomiVipsThumbnailMade = 0,
    pomiVipsUndecodable = 1,
    pomiVipsUnencodable = 2,
};

struct PomiVipsRequest {
    const std::uint8_t* image;
    std::size_t imageSize;
    int longestSide;
    int jpegQuality;
    // Larger pictures are refused from their header alone.
    std::uint64_t maxSourcePixels;
    // Pictures that one decoder call produces whole, with no point at which to stop it.
    std::uint64_t maxUninterruptiblePixels;
    // Non-zero: a loader's warning (a truncated file, say) fails the thumbnail.
    int refuseDamaged;
    // std::chrono::steady_clock's time since its epoch, in nanoseconds: the same clock in the
    // module as in the program that loaded it.
    std::int64_t deadlineNanoseconds;
};

// On success *jpeg holds the thumbnail, to be released with pomi_vips_free().
using PomiVipsThumbnailFunction = int (*)(const PomiVipsRequest* request, std::uint8_t** jpeg,
                                          std::size_t* jpegSize);
using PomiVipsFreeFunction = void (*)(std::uint8_t* jpeg);

inline constexpr const char* pomiVipsThumbnailSymbol = "pomi_vips_thumbnail";
inline constexpr const char* pomiVipsFreeSymbol = "pomi_vips_free";
}
