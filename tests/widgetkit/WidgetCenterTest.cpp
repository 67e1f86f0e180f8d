// SPDX-License-Identifier: MIT
#include "WidgetCenter.h"

#include "MemoryLogSink.h"
#include "TemporaryDirectory.h"
#include "TestEnvironment.h"
#include "WidgetHostServer.h"
#include "WidgetKitFakes.h"

#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLocalSocket>
#include <QSignalSpy>

using testing::ElementsAre;

namespace {

// Checks both ends of the widget host's local socket: requests go in through LocalWidgetCenter and
// come out as reloadRequested signals of a WidgetHostServer in the same process. The fixture gives
// each test a fresh temporary folder and a channel inside it, so server and client meet at one
// path that no real host uses. Tests that expect traffic open the server first, then send while
// the signal is already connected. The others cover where the socket lies, a missing or dead host,
// an overlong request and a second host on the same channel.
class WidgetCenterTest : public testing::Test {
protected:
    // Connects before it calls send, so that a request handled at once is not lost. The outcome of
    // the wait is not checked here: if fewer than count requests arrive, the list comes back short
    // and the caller's matcher reports it.
    std::vector<std::string> kindsArriving(WidgetHostServer& server, std::size_t count,
                                           const std::function<void()>& send)
    {
        std::vector<std::string> kinds;
        QObject::connect(&server, &WidgetHostServer::reloadRequested,
                         [&kinds](const QString& kind) { kinds.push_back(kind.toStdString()); });
        send();
        waitUntil([&] { return kinds.size() >= count; });
        return kinds;
    }

    std::unique_ptr<WidgetHostServer> open(const SessionChannel& on)
    {
        auto server = WidgetHostServer::open(
            on, Logger("test", "WidgetHost", std::make_shared<MemoryLogSink>()));
        // The message is streamed only when the check fails, so error() is not asked for on a
        // result that holds a server.
        EXPECT_TRUE(server) << server.error().message;
        return server ? std::move(*server) : nullptr;
    }

    // The order matters: members are initialised from top to bottom, the channel needs the folder
    // and the socket path needs the channel.
    TemporaryDirectory directory;
    SessionChannel channel{directory.path(), "host"};
    std::filesystem::path socket = channel.socketPath();
};

TEST_F(WidgetCenterTest, SocketLivesInTheRuntimeFolder)
{
    EXPECT_EQ(LocalWidgetCenter::socketPath(environmentOf({{"XDG_RUNTIME_DIR", "/run/user/7"}})),
              "/run/user/7/pomi-widget-host.socket");
}

// Without a runtime folder the host's lock and socket live in the shared temporary folder only
// inside a folder of this user's that nobody else may enter: what another user plants beside it
// neither keeps the host out nor receives its requests.
TEST_F(WidgetCenterTest, PlantedLockAndSocketInTheSharedFolderAreNotOurs)
{
    const Environment noRuntime = environmentOf({{"TMPDIR", directory.path().string()}});
    const std::string names[] = {"pomi-widget-host-" + std::to_string(getuid()) + ".socket",
                                 "pomi-widget-host.socket"};
    for (const std::string& name : names) {
        const int planted = ::open((directory.path() / (name + ".lock")).c_str(),
                                   O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        // A flock belongs to the open file description, so another open of this file conflicts
        // with it even within this process. The planted lock therefore acts like one held by
        // somebody else.
        ASSERT_EQ(flock(planted, LOCK_EX), 0);
        // A socket that really listens, so that a client which picked this path would connect
        // without an error and its request would end up here.
        const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, (directory.path() / name).c_str(),
                     sizeof(address.sun_path) - 1);
        ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ASSERT_EQ(::listen(listening, 8), 0);
    }

    const std::filesystem::path path = LocalWidgetCenter::socketPath(noRuntime);
    ASSERT_FALSE(path.empty());
    EXPECT_NE(path.parent_path(), directory.path());
    const auto host = sessionChannel(noRuntime, "pomi-widget-host");
    ASSERT_TRUE(host) << host.error();
    EXPECT_EQ(host->socketPath(), path);
    auto server = open(*host);
    ASSERT_TRUE(server);
    // The client is given only the environment, so it has to work out the host's private path by
    // itself.
    const auto kinds =
        kindsArriving(*server, 1, [&] { LocalWidgetCenter(noRuntime).reloadTimelines("ours"); });
    EXPECT_THAT(kinds, ElementsAre("ours"));
}

// There is no result to compare: the test holds when each call returns. The three cases are a path
// with no file, a socket file with no listener and an ordinary file.
TEST_F(WidgetCenterTest, WithNoHostARequestDoesNothing)
{
    LocalWidgetCenter missing(socket);
    missing.reloadTimelines("test.Fake");

    // A socket file left behind by a host that is gone: nobody listens.
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // Closing does not remove the file that bind made, so the path still exists but a connection
    // to it is refused.
    close(descriptor);
    LocalWidgetCenter stale(socket);
    stale.reloadTimelines("test.Fake");

    std::ofstream(directory.path() / "plain-file") << "not a socket";
    LocalWidgetCenter(directory.path() / "plain-file").reloadTimelines("test.Fake");
    SUCCEED();
}

TEST_F(WidgetCenterTest, EachRequestReachesTheRunningHost)
{
    auto server = open(channel);
    ASSERT_TRUE(server);
    LocalWidgetCenter center(socket);
    const auto kinds = kindsArriving(*server, 3, [&] {
        center.reloadTimelines("pomiRadio.NowPlaying");
        center.reloadTimelines("other.Kind");
        // The line break arrives as a space, so this stays one request and cannot end its own line
        // early.
        center.reloadTimelines("line\nbreak");
    });
    EXPECT_THAT(kinds, ElementsAre("pomiRadio.NowPlaying", "other.Kind", "line break"));
}

TEST_F(WidgetCenterTest, AnOverlongLineIsDroppedWithoutHarmingOtherClients)
{
    auto server = open(channel);
    ASSERT_TRUE(server);
    QLocalSocket flooding;
    flooding.connectToServer(QString::fromStdString(socket.string()));
    ASSERT_TRUE(flooding.waitForConnected(5000));
    const auto kinds = kindsArriving(*server, 1, [&] {
        // 4103 bytes without a line end. The flush hands them to the socket before the second
        // client sends its request.
        flooding.write("reload " + QByteArray(4096, 'x'));
        flooding.flush();
        LocalWidgetCenter(socket).reloadTimelines("after.Flood");
    });
    EXPECT_THAT(kinds, ElementsAre("after.Flood"));
    EXPECT_TRUE(waitUntil([&] { return flooding.state() == QLocalSocket::UnconnectedState; }));
}

TEST_F(WidgetCenterTest, OnlyOneHostRunsForASocket)
{
    {
        auto first = open(channel);
        ASSERT_TRUE(first);
        // Opened directly, because the fixture's helper would record the expected failure as a
        // test failure.
        auto second = WidgetHostServer::open(
            channel, Logger("test", "WidgetHost", std::make_shared<MemoryLogSink>()));
        ASSERT_FALSE(second.has_value());
        EXPECT_EQ(second.error().error, WidgetHostServer::OpenError::alreadyRunning);
    }
    // Leaving the block destroyed the first server. Its socket file must be gone and its claim on
    // the channel given up, or the next open would fail.
    EXPECT_FALSE(std::filesystem::exists(socket));
    auto again = open(channel);
    ASSERT_TRUE(again);
    const auto kinds =
        kindsArriving(*again, 1, [&] { LocalWidgetCenter(socket).reloadTimelines("k"); });
    EXPECT_THAT(kinds, ElementsAre("k"));
}

} // namespace
