// SPDX-License-Identifier: MIT
#include "RadioReading.h"

// Function-local statics: built once on first use, safely under concurrent first use.
const RadioReading& RadioReading::sample()
{
    // The status is demo and not live, so SongHistory::record skips this song and it never enters
    // the history.
    static const RadioReading reading{
        .track = RadioTrack{.title = "シティライト",
                            .artist = "サンプルアーティスト",
                            .airedAt = "14:38",
                            .artworkURL = std::nullopt},
        .checkedAt = std::nullopt,
        .status = RadioStatus::demo,
        .detail = "表示サンプル • 実際の放送ではありません",
        .artwork = std::nullopt,
    };
    return reading;
}

const RadioReading& RadioReading::loadingPlaceholder()
{
    // With no track and the status loading, this reading is not recorded as a play, and
    // RefreshSchedule::failuresAfter returns 0 for it instead of counting a failure.
    static const RadioReading reading{
        .track = std::nullopt,
        .checkedAt = std::nullopt,
        .status = RadioStatus::loading,
        .detail = "J-WAVE の放送曲を確認中",
        .artwork = std::nullopt,
    };
    return reading;
}
