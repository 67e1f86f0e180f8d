// SPDX-License-Identifier: MIT
#include "TextLimits.h"

#include <gtest/gtest.h>

// Text is cut by visible characters, not bytes or code points, and the ellipsis is added on top of
// the limit.
TEST(TextLimits, CutsByCharactersAsAPersonSeesThem)
{
    const std::string forty(40, 'a');

    struct Row {
        const char* name;
        std::string text;
        std::int32_t limit;
        std::string expected;
    };

    // With limit 4, "café" written with a combining accent is five code points but four
    // characters, so it stays whole; each flag is two code points and counts once.
    const Row rows[] = {
        {"at the limit", forty, 40, forty},
        {"one over", forty + "b", 40, forty + "…"},
        {"wide characters count once", "夜明けのラジオスター", 4, "夜明けの…"},
        {"a combining mark stays with its letter", "cafe\u0301 noir", 4, "cafe\u0301…"},
        {"a flag is one character", "🇯🇵🇯🇵🇯🇵", 2, "🇯🇵🇯🇵…"},
        {"empty", "", 3, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(truncatedText(row.text, row.limit), row.expected);
    }
}
