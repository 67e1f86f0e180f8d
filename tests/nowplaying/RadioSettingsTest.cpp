// SPDX-License-Identifier: MIT
#include "RadioSettings.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

// Checks how station and cover hosts are read from environment variables and joined with each
// station's path into an https URL. An empty environment gives the built-in settings, a variable
// replaces one host, and an unusable host makes the whole load fail with an error instead of
// falling back to the default.
TEST(RadioSettings, BuiltInHostsMakeThePageURLs)
{
    const auto settings = RadioSettings::fromEnvironment(environmentOf({}));
    ASSERT_TRUE(settings);
    EXPECT_EQ(*settings, RadioSettings::builtIn());
    EXPECT_EQ(settings->pageURL(RadioStation::jWave), "https://www.j-wave.co.jp/songlist/");
    EXPECT_EQ(settings->pageURL(RadioStation::tokyoFM), "https://www.tfm.co.jp/");
    EXPECT_EQ(settings->pageURL(RadioStation::interFM), "https://www.interfm.co.jp/search");
}

TEST(RadioSettings, EnvironmentOverridesEachHost)
{
    // Four different hosts, so that a variable wired to the wrong station would show; the paths
    // stay those of the built-in pages.
    const auto settings = RadioSettings::fromEnvironment(environmentOf({
        {"POMIRADIO_JWAVE_HOST", "j.radio.test"},
        {"POMIRADIO_TOKYOFM_HOST", "t.radio.test"},
        {"POMIRADIO_INTERFM_HOST", "i.radio.test"},
        {"POMIRADIO_COVER_HOST", "covers.test"},
    }));
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->pageURL(RadioStation::jWave), "https://j.radio.test/songlist/");
    EXPECT_EQ(settings->pageURL(RadioStation::tokyoFM), "https://t.radio.test/");
    EXPECT_EQ(settings->pageURL(RadioStation::interFM), "https://i.radio.test/search");
    EXPECT_EQ(settings->coverImageHost, "covers.test");
}

TEST(RadioSettings, HostThatDoesNotMakeAValidURLIsAnError)
{
    // A value has to be a bare host: a port, user name, path, query or fragment is refused, as are
    // a space and an empty string.
    for (const char* host : {"", "radio test", "radio.test:8443", "user@radio.test",
                             "radio.test/evil", "radio.test?x", "radio.test#x", "a/b@c"}) {
        SCOPED_TRACE(host);
        const auto settings =
            RadioSettings::fromEnvironment(environmentOf({{"POMIRADIO_TOKYOFM_HOST", host}}));
        ASSERT_FALSE(settings);
        // The message must name the variable, so that the user knows which setting to correct.
        EXPECT_NE(settings.error().find("POMIRADIO_TOKYOFM_HOST"), std::string::npos);
    }
    // The cover host is checked too, although no page URL is built from it.
    EXPECT_FALSE(RadioSettings::fromEnvironment(environmentOf({{"POMIRADIO_COVER_HOST", "x y"}})));
}
