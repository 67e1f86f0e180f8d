// SPDX-License-Identifier: MIT
#include "TextFolding.h"

#include <gtest/gtest.h>

// Folding brings text that differs only in case, character width or spacing to one form, so that
// it can be compared and searched.
TEST(TextFolding, FoldsCaseWidthAndWhiteSpaceRuns)
{
    struct Row {
        const char* name;
        const char* text;
        const char* folded;
    };

    // Ideographic and no-break spaces count as white space, and an invalid byte becomes U+FFFD
    // instead of failing. That literal is split because "\xffb" would be read as one hex escape.
    const Row rows[] = {
        {"upper case", "City LIGHT", "city light"},
        {"full-width Latin and digits", "ＣＩＴＹ　２０２６", "city 2026"},
        {"half-width katakana", "ｼﾃｨﾗｲﾄ", "シティライト"},
        {"white space runs and ends", " \t夜明けの\u3000\u00a0 ラジオ\n", "夜明けの ラジオ"},
        {"only white space", " \u3000 ", ""},
        {"ill-formed UTF-8",
         "a\xff"
         "b",
         "a\uFFFDb"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(foldedText(row.text), row.folded);
    }
}
