// SPDX-License-Identifier: MIT
#include "InstanceRequest.h"

#include "LaunchArguments.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;
using Command = InstanceRequest::Command;

TEST(LaunchArguments, OptionsAndLinksBecomeRequestsInOrder)
{
    // Each row pairs the raw arguments with the requests a later launch would hand to the running
    // instance, in the order they must arrive.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<InstanceRequest> handedOver;
    } rows[] = {
        {"no arguments reopen", {}, {{Command::reopen, {}}}},
        {"links in one request",
         {"pomionair://station/interFM", "pomionair://station/tokyoFM"},
         {{Command::links, {"pomionair://station/interFM", "pomionair://station/tokyoFM"}}}},
        {"commands",
         {"--toggle-card", "--refresh"},
         {{Command::toggleCard, {}}, {Command::refresh, {}}}},
        {"open and quit", {"--open", "--quit"}, {{Command::open, {}}, {Command::quit, {}}}},
        {"links gathered where the first stood",
         {"--refresh", "a", "--open", "b"},
         {{Command::refresh, {}}, {Command::links, {"a", "b"}}, {Command::open, {}}}},
        {"a single-dash text is a link",
         {"-platform", "xcb"},
         {{Command::links, {"-platform", "xcb"}}}},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // For "--refresh a --open b" the result is refresh, then links with a and b, then open: b
        // joins a's request instead of making a second one after open.
        const auto parsed = parseLaunchArguments(row.arguments);
        ASSERT_TRUE(parsed) << parsed.error();
        EXPECT_EQ(handedOverRequests(*parsed), row.handedOver);
    }
    // An unknown double-dash option is an error, unlike a single-dash text, which the table above
    // takes as a link.
    EXPECT_FALSE(parseLaunchArguments({"--toggle"}));
    EXPECT_TRUE(parseLaunchArguments({"--help"})->help);
    EXPECT_TRUE(parseLaunchArguments({"--version"})->version);
}

TEST(InstanceRequest, RequestsSurviveTheWire)
{
    // The last request holds what could break a line format: a tab, a newline, a percent sign,
    // text beyond ASCII and an empty link, which must not vanish at the end.
    const InstanceRequest requests[] = {
        {Command::reopen, {}},
        {Command::quit, {}},
        {Command::toggleCard, {}},
        {Command::links, {"pomionair://station/jWave"}},
        {Command::links, {"a\tb", "line\nbreak", "100%", "ラジオ", ""}},
    };
    for (const InstanceRequest& request : requests) {
        const std::string line = encodeRequest(request);
        EXPECT_EQ(line.find('\n'), std::string::npos);
        EXPECT_EQ(decodeRequest(line), request) << line;
    }
    // None of these may be taken for a near match: "reopen-now" is not reopen, and "LINKS" is not
    // links.
    for (const char* line : {"", "reopen-now", "quit\tx", "LINKS\ta"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(decodeRequest(line), std::nullopt);
    }
}
