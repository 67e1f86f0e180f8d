// SPDX-License-Identifier: MIT
#include "Base64.h"

#include <algorithm>
#include <cstddef>
#include <nettle/base64.h>

namespace {

bool isAlphabet(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

// Padding is one or two "=" closing the last quantum; everything before them is alphabet. The
// decoder itself would also skip white space.
bool isStrictBase64(std::string_view text)
{
    if (text.size() % 4 != 0) {
        return false;
    }
    // With no other character than "=", or no text at all, the search gives npos, and adding 1
    // wraps it to 0. "====" then has four padding characters and fails, while empty text passes.
    const std::size_t body = text.find_last_not_of('=') + 1;
    if (text.size() - body > 2) {
        return false;
    }
    return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(body), isAlphabet);
}

} // namespace

std::string Base64::encode(const Bytes& bytes)
{
    // The length counts padding, four characters for every three bytes begun, so one byte gives
    // four.
    std::string text(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
    base64_encode_raw(text.data(), bytes.size(), bytes.data());
    return text;
}

std::optional<Bytes> Base64::decode(std::string_view text)
{
    if (!isStrictBase64(text)) {
        return std::nullopt;
    }
    base64_decode_ctx context;
    base64_decode_init(&context);
    // This is an upper bound that the final resize cuts down: "QQ==" reserves three bytes and
    // yields one.
    Bytes bytes(BASE64_DECODE_LENGTH(text.size()));
    std::size_t written = bytes.size();
    if (base64_decode_update(&context, &written, bytes.data(), text.size(), text.data()) != 1 ||
        base64_decode_final(&context) != 1) {
        return std::nullopt;
    }
    bytes.resize(written);
    return bytes;
}
