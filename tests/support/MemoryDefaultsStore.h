// SPDX-License-Identifier: MIT
#pragma once

#include "DefaultsStore.h"

#include <map>
#include <mutex>
#include <string>
#include <variant>

// An in-memory defaults store. Writes can be made to fail, to show that nothing is lost or
// reported as stored when the store refuses a value.
class MemoryDefaultsStore final : public DefaultsStore {
public:
    using Value = std::variant<Bytes, std::string>;

    std::optional<Bytes> data(std::string_view key) const override;
    std::optional<std::string> text(std::string_view key) const override;
    bool setData(std::string_view key, const Bytes& value) override;
    bool setText(std::string_view key, std::string_view value) override;

    void failWrites(bool fail);
    std::map<std::string, Value, std::less<>> values() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, Value, std::less<>> m_values;
    bool m_failWrites = false;
};
