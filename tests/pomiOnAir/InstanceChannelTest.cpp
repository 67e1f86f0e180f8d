/*
 * Checks how launch arguments become requests and how those requests reach an instance that is
 * already running. Parsing, the one-line wire format, the lock and the socket are tested one by
 * one before a test sends requests through a listening server. Tests that touch the file system
 * use their own temporary runtime folder, so they share no lock or socket with each other or with
 * the desktop session.
 */
#include "InstanceChannel.h"

#include "LaunchArguments.h"
#include "TemporaryDirectory.h"

#include <fstream>
#include <future>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

using namespace std::chrono_literals;
using testing::ElementsAre;
using Command = InstanceRequest::Command;

TEST(LaunchArguments, OptionsAndLinksBecomeRequestsInOrder)
{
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
        const auto parsed = parseLaunchArguments(row.arguments);
        // An ASSERT, because the next line dereferences the result.
        ASSERT_TRUE(parsed) << parsed.error();
        EXPECT_EQ(handedOverRequests(*parsed), row.handedOver);
    }
    // "--toggle" is the beginning of "--toggle-card", so this also rules out abbreviated options.
    EXPECT_FALSE(parseLaunchArguments({"--toggle"}));
    EXPECT_TRUE(parseLaunchArguments({"--help"})->help);
}

TEST(InstanceChannel, RequestsSurviveTheWire)
{
    const InstanceRequest requests[] = {
        {Command::reopen, {}},
        {Command::quit, {}},
        {Command::toggleCard, {}},
        {Command::links, {"pomionair://station/jWave"}},
        {Command::links, {"a\tb", "line\nbreak", "100%", "ラジオ", ""}},
    };
    for (const InstanceRequest& request : requests) {
        const std::string line = encodeRequest(request);
        // A newline inside a link has to be escaped: the "line\nbreak" link must still give a
        // single line.
        EXPECT_EQ(line.find('\n'), std::string::npos);
        EXPECT_EQ(decodeRequest(line), request) << line;
    }
    // Decoding is strict: an empty line, an unknown word, a field after a command that takes none
    // and a name in the wrong case all give no request.
    for (const char* line : {"", "reopen-now", "quit\tx", "LINKS\ta"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(decodeRequest(line), std::nullopt);
    }
}

TEST(InstanceChannel, OneLockPerSession)
{
    TemporaryDirectory runtime;
    // The result has two layers: the outer one says whether the attempt worked, the inner one
    // whether the lock was obtained. A lock held by another is therefore a success with nothing in
    // it.
    auto first = InstanceLock::acquire(runtime.path());
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->has_value());
    auto second = InstanceLock::acquire(runtime.path());
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->has_value());

    // Destroying the held lock must free it for the next caller, within the same process too.
    first->reset();
    auto third = InstanceLock::acquire(runtime.path());
    ASSERT_TRUE(third);
    EXPECT_TRUE(third->has_value());
}

TEST(InstanceChannel, RunningInstanceReceivesEachRequestInOrder)
{
    TemporaryDirectory runtime;
    // A socket file a crashed instance left behind.
    std::ofstream(instanceSocketPath(runtime.path())) << "stale";
    InstanceServer server;
    ASSERT_TRUE(server.listen(runtime.path()));
    std::vector<InstanceRequest> received;
    QObject::connect(&server, &InstanceServer::requested,
                     [&](const InstanceRequest& request) { received.push_back(request); });

    const std::vector<InstanceRequest> sent{
        {Command::links, {"pomionair://station/interFM", "pomionair://station/tokyoFM"}},
        {Command::refresh, {}},
    };
    // The sender blocks until it is answered, so it runs on its own thread while qWaitFor keeps
    // this thread's events, and with them the server, going. Calling get() straight away would
    // stop both sides.
    auto sending = std::async(std::launch::async,
                              [&] { return sendToRunningInstance(runtime.path(), sent, 10s); });
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return sending.wait_for(0s) == std::future_status::ready; }, 10000));
    const auto result = sending.get();
    EXPECT_TRUE(result) << result.error();
    // Each was handled before it was acknowledged.
    EXPECT_EQ(received, sent);
}

TEST(InstanceChannel, NobodyListeningIsAnErrorOnceTheTimeLimitPasses)
{
    TemporaryDirectory runtime;
    // No server was started in this fresh folder, so the short limit keeps the test quick.
    const auto result = sendToRunningInstance(runtime.path(), {{Command::reopen, {}}}, 100ms);
    EXPECT_FALSE(result);
}

TEST(InstanceChannel, RuntimeFolderFromTheEnvironment)
{
    // The lookup is passed in, so the machine's real environment has no influence.
    const auto folder = instanceRuntimeDirectory([](std::string_view name) {
        return name == "XDG_RUNTIME_DIR" ? std::optional<std::string>("/run/user/1000")
                                         : std::nullopt;
    });
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, "/run/user/1000");
}
