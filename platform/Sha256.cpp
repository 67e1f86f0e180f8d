// SPDX-License-Identifier: MIT
#include "Sha256.h"

#include <array>
#include <cstdint>
#include <nettle/sha2.h>

// Hashes the bytes with nettle in a single update, then spells the digest out in hexadecimal.
std::string sha256Hex(std::string_view bytes)
{
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
    sha256_digest(&context, digest.size(), digest.data());
    constexpr std::string_view hexDigits = "0123456789abcdef";
    std::string hex;
    hex.reserve(digest.size() * 2);
    for (const std::uint8_t byte : digest) {
        // The high half goes first: byte 0xaf gives index 10, "a", then index 15, "f".
        hex += hexDigits[byte >> 4];
        hex += hexDigits[byte & 0x0f];
    }
    return hex;
}
