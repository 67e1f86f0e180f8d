// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

// Binary data as it crosses the core: image bytes, stored values, response bodies.
using Bytes = std::vector<std::uint8_t>;
