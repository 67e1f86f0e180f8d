// SPDX-License-Identifier: MIT
#include "Environment.h"

#include <cstdlib>

#include <gtest/gtest.h>

TEST(Environment, AnEmptyValueCountsAsUnset)
{
    // Each test runs in its own process, so these variables are this test's alone.
    ASSERT_EQ(setenv("POMI_ENVIRONMENT_TEST_SET", "a value", 1), 0);
    ASSERT_EQ(setenv("POMI_ENVIRONMENT_TEST_EMPTY", "", 1), 0);
    ASSERT_EQ(unsetenv("POMI_ENVIRONMENT_TEST_UNSET"), 0);

    const Environment environment = processEnvironment();
    EXPECT_EQ(environment("POMI_ENVIRONMENT_TEST_SET"), "a value");
    EXPECT_EQ(environment("POMI_ENVIRONMENT_TEST_EMPTY"), std::nullopt);
    EXPECT_EQ(environment("POMI_ENVIRONMENT_TEST_UNSET"), std::nullopt);

    // Read afresh on every call.
    ASSERT_EQ(setenv("POMI_ENVIRONMENT_TEST_EMPTY", " ", 1), 0);
    EXPECT_EQ(environment("POMI_ENVIRONMENT_TEST_EMPTY"), " ");
}
