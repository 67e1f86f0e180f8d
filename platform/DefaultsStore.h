// SPDX-License-Identifier: MIT
#pragma once

#include "Bytes.h"

#include <optional>
#include <string>
#include <string_view>

// A program's key-value store of user defaults. A key holds either text or binary data; asking
// for the other kind reads as no value and leaves the stored one alone. Implementations are safe
// to use from several threads at once.
class DefaultsStore {
public:
    virtual ~DefaultsStore() = default;

    virtual std::optional<Bytes> data(std::string_view key) const = 0;
    virtual std::optional<std::string> text(std::string_view key) const = 0;

    // Replace the value under the key; false when the store could not write it.
    virtual bool setData(std::string_view key, const Bytes& value) = 0;
    virtual bool setText(std::string_view key, std::string_view value) = 0;
};
