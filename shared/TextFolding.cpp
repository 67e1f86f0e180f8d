// SPDX-License-Identifier: MIT
#include "TextFolding.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

// Case and width are folded by ICU first and white space is collapsed in a second pass, so spaces
// that folding itself produces are collapsed as well. When ICU offers no folding or it fails, the
// unfolded text still goes through the white space pass.
std::string foldedText(std::string_view utf8)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* folding = icu::Normalizer2::getNFKCCasefoldInstance(status);
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    if (folding != nullptr && U_SUCCESS(status)) {
        icu::UnicodeString folded = folding->normalize(text, status);
        if (U_SUCCESS(status)) {
            text = std::move(folded);
        }
    }
    icu::UnicodeString joined;
    bool pendingSpace = false;
    for (int32_t index = 0; index < text.length(); index = text.moveIndex32(index, 1)) {
        const UChar32 character = text.char32At(index);
        if (u_hasBinaryProperty(character, UCHAR_WHITE_SPACE)) {
            // A space is written once another character follows, so trailing white space vanishes
            // and leading white space leaves nothing pending: "  a  b " gives "a b".
            pendingSpace = !joined.isEmpty();
            continue;
        }
        if (pendingSpace) {
            joined.append(u' ');
            pendingSpace = false;
        }
        joined.append(character);
    }
    std::string result;
    joined.toUTF8String(result);
    return result;
}
