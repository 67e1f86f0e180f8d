// SPDX-License-Identifier: MIT
#include "BundleInfo.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

// Checks how version and build number are joined into one text, with a question mark for a missing
// half, and that concurrent first calls for the program's own text all get the same string object.
TEST(BundleInfo, VersionTextWritesMissingValuesAsQuestionMarks)
{
    struct Row {
        const char* name;
        BundleInfo info;
        const char* expected;
    };

    const Row rows[] = {
        {"both", {"1.4.2", "57"}, "1.4.2 (57)"},
        {"no build number", {"1.4.2", std::nullopt}, "1.4.2 (?)"},
        {"no version", {std::nullopt, "57"}, "? (57)"},
        {"neither", {}, "? (?)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(versionText(row.info), row.expected);
    }
}

TEST(BundleInfo, AppVersionTextIsThisBuildsAndMadeOnce)
{
    EXPECT_EQ(buildBundleInfo().shortVersion, POMI_TEST_SHORT_VERSION);

    std::vector<const std::string*> seen(8);
    std::vector<std::jthread> threads;
    for (const std::string*& slot : seen) {
        threads.emplace_back([&slot] { slot = &appVersionText(); });
    }
    // Destroying the jthreads joins them, so every slot is filled before it is read. Comparing
    // pointers, not text, proves the string was made once.
    threads.clear();
    for (const std::string* text : seen) {
        EXPECT_EQ(text, seen.front());
    }
    EXPECT_EQ(*seen.front(), versionText(buildBundleInfo()));
}
