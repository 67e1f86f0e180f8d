// SPDX-License-Identifier: MIT
#pragma once

#include "Bytes.h"

#include <optional>
#include <string>
#include <string_view>

// Standard Base64 (RFC 4648, "+" and "/", "=" padding, no line breaks).
namespace Base64 {
std::string encode(const Bytes& bytes);
// Strict: nothing for any character outside the alphabet, wrong padding or a wrong length.
std::optional<Bytes> decode(std::string_view text);
} // namespace Base64
