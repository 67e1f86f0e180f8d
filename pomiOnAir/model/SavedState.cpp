// SPDX-License-Identifier: MIT
#include "SavedState.h"

#include "OnAirSettings.h"
#include "RadioClient.h"
#include "RadioStation.h"

// Turns a refused write to the key-value store into a line for the user. The watching store
// forwards reads and writes to the store it holds and hands the key of a failed write to its
// handler. A key leads to a part of the saved state, and that part to its text. A key that matches
// nothing counts as general settings, and no key leads to the history part.
SavedState savedStateOfKey(std::string_view key)
{
    if (key == OnAirSettings::selectedStation.key) {
        return SavedState::station;
    }
    if (key == OnAirSettings::desktopCardOrigin.key) {
        return SavedState::cardPlace;
    }
    for (const RadioStation station : RadioStations::allCases) {
        if (key == RadioClient::cacheKey(station)) {
            return SavedState::lastSong;
        }
    }
    return SavedState::settings;
}

std::string_view notSavedText(SavedState state)
{
    switch (state) {
    case SavedState::station:
        return "選局を保存できませんでした";
    case SavedState::cardPlace:
        return "カードの位置を保存できませんでした";
    case SavedState::lastSong:
        return "最後に取得した曲を保存できませんでした";
    case SavedState::settings:
        return "設定を保存できませんでした";
    case SavedState::history:
        return "再生履歴に曲を記録できませんでした";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new part has no line.
    return "設定を保存できませんでした";
}

WatchedDefaultsStore::WatchedDefaultsStore(std::shared_ptr<DefaultsStore> store)
    : m_store(std::move(store))
{
}

void WatchedDefaultsStore::setFailureHandler(FailureHandler handler)
{
    m_failed = std::move(handler);
}

std::optional<Bytes> WatchedDefaultsStore::data(std::string_view key) const
{
    return m_store->data(key);
}

std::optional<std::string> WatchedDefaultsStore::text(std::string_view key) const
{
    return m_store->text(key);
}

bool WatchedDefaultsStore::setData(std::string_view key, const Bytes& value)
{
    return reported(m_store->setData(key, value), key);
}

bool WatchedDefaultsStore::setText(std::string_view key, std::string_view value)
{
    return reported(m_store->setText(key, value), key);
}

bool WatchedDefaultsStore::reported(bool written, std::string_view key) const
{
    // Without a handler the failure is not reported, since calling an empty std::function throws.
    // The caller still gets the store's own result.
    if (!written && m_failed) {
        m_failed(std::string(key));
    }
    return written;
}
