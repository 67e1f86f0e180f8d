// SPDX-License-Identifier: MIT
#include "Sha256.h"

#include <array>
#include <stdexcept>

#include <openssl/evp.h>

std::string sha256Hex(std::string_view bytes)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) !=
        1) {
        // Only an OpenSSL without SHA-256 or out of memory gets here; no caller can go on.
        throw std::runtime_error("SHA-256 is not available");
    }
    constexpr std::string_view hexDigits = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int index = 0; index < length; ++index) {
        hex += hexDigits[digest[index] >> 4];
        hex += hexDigits[digest[index] & 0x0f];
    }
    return hex;
}
