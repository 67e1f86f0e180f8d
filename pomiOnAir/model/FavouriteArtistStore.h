// SPDX-License-Identifier: MIT
#pragma once

#include "DefaultsStore.h"

#include <string>
#include <string_view>
#include <vector>

// The user's favourite artists, in the order added, kept in the application's store as a JSON
// array of names. A name is listed once under foldedText's folding: "Aimer" and "ＡＩＭＥＲ"
// are one artist.
class FavouriteArtistStore {
public:
    static constexpr std::string_view key = "favourite-artists.v1";

    // Reads the stored list; a missing or unreadable value is an empty list.
    explicit FavouriteArtistStore(DefaultsStore& defaults);

    const std::vector<std::string>& names() const { return m_names; }

    // Adds the name, trimmed; false when it is blank or already listed. The list is stored.
    bool add(std::string_view name);
    // Removes the name as listed; false when it is not.
    bool remove(std::string_view name);

private:
    // Blank, or listed already under another spelling.
    bool isListed(std::string_view name) const;
    void store();

    DefaultsStore& m_defaults;
    std::vector<std::string> m_names;
};
