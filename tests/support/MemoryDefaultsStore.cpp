// SPDX-License-Identifier: MIT
#include "MemoryDefaultsStore.h"

// Holds bytes and text in one map under one mutex, so a key has a single value of one type at a
// time. Reading a key as the other type gives nullopt, just as a missing key does. A write
// replaces the old value whatever its type, unless writes are set to fail.
std::optional<Bytes> MemoryDefaultsStore::data(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_values.find(key);
    if (found == m_values.end() || !std::holds_alternative<Bytes>(found->second)) {
        return std::nullopt;
    }
    return std::get<Bytes>(found->second);
}

std::optional<std::string> MemoryDefaultsStore::text(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_values.find(key);
    if (found == m_values.end() || !std::holds_alternative<std::string>(found->second)) {
        return std::nullopt;
    }
    return std::get<std::string>(found->second);
}

bool MemoryDefaultsStore::setData(std::string_view key, const Bytes& value)
{
    std::lock_guard lock(m_mutex);
    // Checked before the map is touched, so a refused write leaves the old value in place.
    if (m_failWrites) {
        return false;
    }
    m_values.insert_or_assign(std::string(key), value);
    return true;
}

bool MemoryDefaultsStore::setText(std::string_view key, std::string_view value)
{
    std::lock_guard lock(m_mutex);
    if (m_failWrites) {
        return false;
    }
    m_values.insert_or_assign(std::string(key), std::string(value));
    return true;
}

void MemoryDefaultsStore::failWrites(bool fail)
{
    std::lock_guard lock(m_mutex);
    m_failWrites = fail;
}

std::map<std::string, MemoryDefaultsStore::Value, std::less<>> MemoryDefaultsStore::values() const
{
    std::lock_guard lock(m_mutex);
    // Copied while the lock is held, so later writes do not show in the result.
    return m_values;
}
