// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

// One aired song as a station page lists it.
struct RadioTrack {
    std::string title;
    std::string artist;
    // The aired clock time as the page prints it, in JST ("14:38"); display text only.
    std::string airedAt;
    // An absolute cover URL that passed isAcceptedArtworkURL, compared by its full text.
    std::optional<std::string> artworkURL;

    bool operator==(const RadioTrack&) const = default;
};
