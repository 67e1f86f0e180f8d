// SPDX-License-Identifier: MIT
#include "FavouriteArtistStore.h"

#include "TextFolding.h"

#include <algorithm>

#include <nlohmann/json.hpp>

// Keeps a list of names in memory, loaded from a JSON array in the defaults store and written back
// whole after each successful add or remove. Loading and adding share one folded comparison, so of
// several spellings that fold alike only the first is kept.
FavouriteArtistStore::FavouriteArtistStore(DefaultsStore& defaults)
    : m_defaults(defaults)
{
    const std::optional<std::string> stored = m_defaults.text(key);
    if (!stored) {
        return;
    }
    // With exceptions off, malformed text gives a discarded value, which fails the array test
    // below.
    const nlohmann::json list = nlohmann::json::parse(*stored, nullptr, false);
    if (!list.is_array()) {
        return;
    }
    for (const nlohmann::json& name : list) {
        if (name.is_string() && !isListed(name.get<std::string>())) {
            m_names.push_back(name.get<std::string>());
        }
    }
}

bool FavouriteArtistStore::isListed(std::string_view name) const
{
    const std::string folded = foldedText(name);
    // A name that folds to nothing counts as listed, which makes add refuse it.
    return folded.empty() || std::ranges::any_of(m_names, [&](const std::string& listed) {
               return foldedText(listed) == folded;
           });
}

bool FavouriteArtistStore::add(std::string_view name)
{
    if (isListed(name)) {
        return false;
    }
    // For "  abc " first is 2 and last is 4, so three characters are kept.
    const auto first = name.find_first_not_of(" \t\n");
    const auto last = name.find_last_not_of(" \t\n");
    m_names.emplace_back(name.substr(first, last - first + 1));
    store();
    return true;
}

bool FavouriteArtistStore::remove(std::string_view name)
{
    // Matches the exact stored spelling, unlike the folded test in isListed.
    const auto found = std::ranges::find(m_names, name);
    if (found == m_names.end()) {
        return false;
    }
    m_names.erase(found);
    store();
    return true;
}

void FavouriteArtistStore::store()
{
    m_defaults.setText(key, nlohmann::json(m_names).dump());
}
