// SPDX-License-Identifier: MIT
#include "Base64.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace {

// Checks the Base64 encoder and decoder against fixed vectors, long generated inputs and malformed
// text. Encoding yields a string, while decoding yields an optional, so a rejected text is nullopt
// and an empty text decodes to empty bytes. The tables name their rows, and the trace puts that
// name in a failure message.
Bytes bytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

TEST(Base64, EncodesAndDecodesReferenceVectors)
{
    struct Row {
        const char* name;
        Bytes bytes;
        std::string text;
    };

    const Row rows[] = {
        {"empty", {}, ""},
        {"one byte, two pads", bytesOf("f"), "Zg=="},
        {"two bytes, one pad", bytesOf("fo"), "Zm8="},
        {"three bytes", bytesOf("foo"), "Zm9v"},
        {"four bytes", bytesOf("foob"), "Zm9vYg=="},
        {"five bytes", bytesOf("fooba"), "Zm9vYmE="},
        {"six bytes", bytesOf("foobar"), "Zm9vYmFy"},
        {"plus and slash", {0xfb, 0xff}, "+/8="},
        {"zero bytes", {0x00, 0x00, 0x00, 0x00}, "AAAAAA=="},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Base64::encode(row.bytes), row.text);
        EXPECT_EQ(Base64::decode(row.text), row.bytes);
    }
}

TEST(Base64, RoundTripsInputsLongerThanOneInternalPiece)
{
    // The sizes sit just below, on and well above 49152, which is 3 * 16384. For 49151 bytes the
    // text has (49151 + 2) / 3 * 4 = 65536 characters, the last one a pad. Mixing in i >> 8 makes
    // bytes 256 places apart differ, so a misplaced stretch is noticed.
    for (std::size_t size : {std::size_t{49151}, std::size_t{49152}, std::size_t{200001}}) {
        SCOPED_TRACE(size);
        Bytes bytes(size);
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<std::uint8_t>((i * 131) ^ (i >> 8));
        }
        const std::string text = Base64::encode(bytes);
        EXPECT_EQ(text.size(), (size + 2) / 3 * 4);
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
        EXPECT_EQ(Base64::decode(text), bytes);
    }
}

TEST(Base64, RejectsAnythingButCanonicalText)
{
    struct Row {
        const char* name;
        std::string_view text;
    };

    // Apart from the first two, these texts have a length divisible by four, so a length check
    // alone cannot reject them. The NUL row passes its length because the view would otherwise
    // stop at the NUL.
    const Row rows[] = {
        {"length not a multiple of four", "Zm9vY"},
        {"missing padding", "Zg"},
        {"three pads", "Z==="},
        {"only padding", "===="},
        {"padding in the middle", "Zg==Zg=="},
        {"padding before data", "=Zm9"},
        {"pad inside a quantum", "Zm=v"},
        {"url-safe minus", "Zm-v"},
        {"url-safe underscore", "Zm_v"},
        {"leading space", " Zm9"},
        {"trailing space", "Zm9 "},
        {"line break", "Zm9v\nZm9"},
        {"non-ASCII", "Zm\xc3\xa9"},
        {"NUL byte", std::string_view("Zm9\0", 4)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Base64::decode(row.text), std::nullopt);
    }
}

} // namespace
