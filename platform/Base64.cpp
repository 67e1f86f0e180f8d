// SPDX-License-Identifier: MIT
#include "Base64.h"

#include <algorithm>
#include <cstddef>

#include <openssl/evp.h>

namespace {

// EVP takes int lengths, so long inputs go through in pieces; each piece is a whole number of
// 3-byte groups (encoding) or 4-character quanta (decoding) so that the pieces join seamlessly.
constexpr std::size_t encodeChunkBytes = 3 * 16 * 1024;
constexpr std::size_t decodeChunkChars = 4 * 16 * 1024;

bool isAlphabet(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

// Padding is one or two "=" closing the last quantum; everything before them is alphabet.
bool isStrictBase64(std::string_view text)
{
    if (text.size() % 4 != 0) {
        return false;
    }
    const std::size_t body = text.find_last_not_of('=') + 1;
    if (text.size() - body > 2) {
        return false;
    }
    return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(body), isAlphabet);
}

} // namespace

std::string Base64::encode(const Bytes& bytes)
{
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    // Room for one chunk plus the terminating NUL that EVP_EncodeBlock writes.
    std::string buffer(encodeChunkBytes / 3 * 4 + 1, '\0');
    for (std::size_t offset = 0; offset < bytes.size(); offset += encodeChunkBytes) {
        const std::size_t length = std::min(encodeChunkBytes, bytes.size() - offset);
        const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(buffer.data()),
                                            bytes.data() + offset, static_cast<int>(length));
        text.append(buffer, 0, static_cast<std::size_t>(written));
    }
    return text;
}

std::optional<Bytes> Base64::decode(std::string_view text)
{
    if (!isStrictBase64(text)) {
        return std::nullopt;
    }
    Bytes bytes;
    bytes.reserve(text.size() / 4 * 3);
    Bytes buffer(decodeChunkChars / 4 * 3);
    for (std::size_t offset = 0; offset < text.size(); offset += decodeChunkChars) {
        const std::size_t length = std::min(decodeChunkChars, text.size() - offset);
        const int written = EVP_DecodeBlock(
            buffer.data(), reinterpret_cast<const unsigned char*>(text.data() + offset),
            static_cast<int>(length));
        if (written < 0) {
            return std::nullopt;
        }
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + written);
    }
    // EVP counts each "=" as a decoded zero byte; only the last quantum can carry padding.
    const std::size_t padding = text.size() - (text.find_last_not_of('=') + 1);
    bytes.resize(bytes.size() - padding);
    return bytes;
}
