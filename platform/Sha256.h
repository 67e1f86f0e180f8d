// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

// The SHA-256 digest of the bytes, as 64 lower-case hexadecimal digits in digest order.
std::string sha256Hex(std::string_view bytes);
