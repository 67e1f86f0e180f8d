// SPDX-License-Identifier: MIT
#include "SessionDefaultsStore.h"

// Keeps text and binary values in one map of variants, so a key has one kind at a time and the
// last write decides which. data() and text() both go through read(), which returns a copy made
// under the mutex that the setters also take.
template <typename Value>
std::optional<Value> SessionDefaultsStore::read(std::string_view key) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_values.find(key);
    if (found == m_values.end() || !std::holds_alternative<Value>(found->second)) {
        return std::nullopt;
    }
    return std::get<Value>(found->second);
}

std::optional<Bytes> SessionDefaultsStore::data(std::string_view key) const
{
    return read<Bytes>(key);
}

std::optional<std::string> SessionDefaultsStore::text(std::string_view key) const
{
    return read<std::string>(key);
}

bool SessionDefaultsStore::setData(std::string_view key, const Bytes& value)
{
    const std::lock_guard lock(m_mutex);
    // Replaces the value whatever its kind: after this, text() finds nothing under a key that held
    // text.
    m_values.insert_or_assign(std::string(key), value);
    return true;
}

bool SessionDefaultsStore::setText(std::string_view key, std::string_view value)
{
    const std::lock_guard lock(m_mutex);
    m_values.insert_or_assign(std::string(key), std::string(value));
    return true;
}
