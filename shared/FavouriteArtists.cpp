// SPDX-License-Identifier: MIT
#include "FavouriteArtists.h"

#include "TextFolding.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Joint-credit separators in folded form: foldedText has already turned "＆" into "&", "Feat."
// into "feat." and every run of white space into one space.
// A bare "/" or "・" is left alone: they stand inside names ("AC/DC", "ザ・ハーバーズ").
constexpr std::array<std::string_view, 10> separators{
    " feat. ", " feat ", " ft. ", " featuring ", " x ", " / ", "&", "×", "、", ","};

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

// The parts of a folded credit between its separators, each trimmed; the whole credit first.
std::vector<std::string_view> creditParts(std::string_view credit)
{
    std::vector<std::string_view> parts{credit};
    std::size_t start = 0;
    std::size_t at = 0;
    while (at < credit.size()) {
        const auto separator = std::ranges::find_if(separators, [&](std::string_view candidate) {
            return credit.substr(at).starts_with(candidate);
        });
        if (separator == separators.end()) {
            ++at;
            continue;
        }
        parts.push_back(trimmed(credit.substr(start, at - start)));
        at += separator->size();
        start = at;
    }
    if (start > 0) {
        parts.push_back(trimmed(credit.substr(start)));
    }
    return parts;
}

} // namespace

std::optional<std::size_t> matchingFavourite(std::span<const std::string> favourites,
                                             std::string_view credit)
{
    const std::string folded = foldedText(credit);
    const std::vector<std::string_view> parts = creditParts(folded);
    for (std::size_t index = 0; index < favourites.size(); ++index) {
        const std::string favourite = foldedText(favourites[index]);
        if (!favourite.empty() && std::ranges::find(parts, favourite) != parts.end()) {
            return index;
        }
    }
    return std::nullopt;
}
