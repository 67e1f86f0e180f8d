// SPDX-License-Identifier: MIT
#pragma once

#include "DefaultsStore.h"

#include <map>
#include <mutex>
#include <string>
#include <variant>

// Keeps its values in memory for this run only: what a program falls back on when its own store
// cannot be opened, so that readings still come and choices hold until it quits.
class SessionDefaultsStore final : public DefaultsStore {
public:
    std::optional<Bytes> data(std::string_view key) const override;
    std::optional<std::string> text(std::string_view key) const override;
    bool setData(std::string_view key, const Bytes& value) override;
    bool setText(std::string_view key, std::string_view value) override;

private:
    template <typename Value>
    std::optional<Value> read(std::string_view key) const;

    mutable std::mutex m_mutex;
    std::map<std::string, std::variant<Bytes, std::string>, std::less<>> m_values;
};
