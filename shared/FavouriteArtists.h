// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Whether a song's artist credit names one of the user's favourite artists. Both sides are
// compared as foldedText folds them (case, width and spacing, as the song history's search
// does), and a favourite matches the whole credit or one listed part of a joint credit:
// "A & B", "A feat. B", "A ft. B", "A featuring B", "A × B", "A x B", "A、B", "A, B", "A / B".
// A favourite that is only part of a name ("Aim" in "Aimer") does not match.
// The index of the first favourite that matches, if any.
std::optional<std::size_t> matchingFavourite(std::span<const std::string> favourites,
                                             std::string_view credit);
