// SPDX-License-Identifier: MIT
#include "TerminalText.h"

// Copies the text byte by byte with U+FFFD in place of control characters, line breaks and tabs
// included; other multi-byte characters pass through whole.
std::string terminalText(std::string_view utf8)
{
    std::string shown;
    shown.reserve(utf8.size());
    for (std::size_t index = 0; index < utf8.size(); ++index) {
        // Where char is signed, bytes from 0x80 up would otherwise be negative and count as below
        // 0x20.
        const auto byte = static_cast<unsigned char>(utf8[index]);
        // C1 controls are U+0080 to U+009F, written as C2 80 to C2 9F.
        const bool c1 = byte == 0xC2 && index + 1 < utf8.size() &&
                        static_cast<unsigned char>(utf8[index + 1]) >= 0x80 &&
                        static_cast<unsigned char>(utf8[index + 1]) <= 0x9F;
        if (byte < 0x20 || byte == 0x7F || c1) {
            shown += "\uFFFD";
            // Skips the second byte of a C1 pair, so C2 85 becomes one mark.
            index += c1 ? 1 : 0;
            continue;
        }
        shown += static_cast<char>(byte);
    }
    return shown;
}
