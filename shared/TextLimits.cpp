// SPDX-License-Identifier: MIT
#include "TextLimits.h"

#include "HtmlText.h"

// A text within the limit comes back byte for byte; a longer one is cut in UTF-16 and converted
// back.
std::string truncatedText(std::string_view utf8, std::int32_t limit)
{
    const icu::UnicodeString text = HtmlText::fromUtf8(utf8);
    if (HtmlText::characterCount(text) <= limit) {
        return std::string(utf8);
    }
    return HtmlText::toUtf8(HtmlText::leadingCharacters(text, limit)) + "…";
}
