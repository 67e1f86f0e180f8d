// SPDX-License-Identifier: MIT
#pragma once

#include "DefaultsStore.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

// What the application keeps across runs, as the user knows it. When a part cannot be saved the
// user hears of it once, in a line of its own; the readings carry on either way.
enum class SavedState {
    station,
    cardPlace,
    lastSong,
    settings,
    history,
};

// The part a key of the application's store holds.
SavedState savedStateOfKey(std::string_view key);

// The user's line for a part that could not be saved.
std::string_view notSavedText(SavedState state);

// The lines for what cannot be kept at all this run, said once at the start.
namespace SavedStateTexts {
inline constexpr std::string_view noStore =
    "設定を保存できません。選局やカードの位置は終了すると元に戻ります。";
inline constexpr std::string_view noHistory = "再生履歴を開けないため、聴いた曲は記録されません。";
} // namespace SavedStateTexts

// The program's store, passed through, with each write it refuses reported by its key, on the
// thread that wrote.
class WatchedDefaultsStore final : public DefaultsStore {
public:
    using FailureHandler = std::function<void(const std::string& key)>;

    explicit WatchedDefaultsStore(std::shared_ptr<DefaultsStore> store);

    // Set before the store is shared with other threads.
    void setFailureHandler(FailureHandler handler);

    std::optional<Bytes> data(std::string_view key) const override;
    std::optional<std::string> text(std::string_view key) const override;
    bool setData(std::string_view key, const Bytes& value) override;
    bool setText(std::string_view key, std::string_view value) override;

private:
    bool reported(bool written, std::string_view key) const;

    std::shared_ptr<DefaultsStore> m_store;
    FailureHandler m_failed;
};
