#include "WidgetCenter.h"

#include "TemporaryDirectory.h"
#include "TestEnvironment.h"
#include "WidgetHostServer.h"
#include "WidgetKitFakes.h"

#include <fstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLocalSocket>
#include <QSignalSpy>

using testing::ElementsAre;

namespace {

class WidgetCenterTest : public testing::Test {
protected:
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

    TemporaryDirectory directory;
    std::filesystem::path socket = directory.path() / "host.socket";
};

TEST_F(WidgetCenterTest, SocketLivesInTheRuntimeFolder)
{
    EXPECT_EQ(LocalWidgetCenter::socketPath(environmentOf({{"XDG_RUNTIME_DIR", "/run/user/7"}})),
              "/run/user/7/pomi-widget-host.socket");
    const auto fallback = LocalWidgetCenter::socketPath(environmentOf({}));
    EXPECT_EQ(fallback.filename(), "pomi-widget-host-" + std::to_string(getuid()) + ".socket");
}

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
    close(descriptor);
    LocalWidgetCenter stale(socket);
    stale.reloadTimelines("test.Fake");

    std::ofstream(directory.path() / "plain-file") << "not a socket";
    LocalWidgetCenter(directory.path() / "plain-file").reloadTimelines("test.Fake");
    SUCCEED();
}

TEST_F(WidgetCenterTest, EachRequestReachesTheRunningHost)
{
    auto server = WidgetHostServer::open(socket);
    ASSERT_TRUE(server.has_value()) << server.error().message;
    LocalWidgetCenter center(socket);
    const auto kinds = kindsArriving(**server, 3, [&] {
        center.reloadTimelines("pomiRadio.NowPlaying");
        center.reloadTimelines("other.Kind");
        center.reloadTimelines("line\nbreak");
    });
    EXPECT_THAT(kinds, ElementsAre("pomiRadio.NowPlaying", "other.Kind", "line break"));
}

TEST_F(WidgetCenterTest, AnOverlongLineIsDroppedWithoutHarmingOtherClients)
{
    auto server = WidgetHostServer::open(socket);
    ASSERT_TRUE(server.has_value());
    QLocalSocket flooding;
    flooding.connectToServer(QString::fromStdString(socket.string()));
    ASSERT_TRUE(flooding.waitForConnected(5000));
    const auto kinds = kindsArriving(**server, 1, [&] {
        flooding.write("reload " + QByteArray(4096, 'x'));
        flooding.flush();
        LocalWidgetCenter(socket).reloadTimelines("after.Flood");
    });
    EXPECT_THAT(kinds, ElementsAre("after.Flood"));
    EXPECT_TRUE(waitUntil([&] { return flooding.state() == QLocalSocket::UnconnectedState; }));
}

TEST_F(WidgetCenterTest, OnlyOneHostRunsForASocket)
{
    EXPECT_FALSE(WidgetHostServer::isRunning(socket));
    {
        auto first = WidgetHostServer::open(socket);
        ASSERT_TRUE(first.has_value());
        EXPECT_TRUE(WidgetHostServer::isRunning(socket));
        auto second = WidgetHostServer::open(socket);
        ASSERT_FALSE(second.has_value());
        EXPECT_EQ(second.error().error, WidgetHostServer::OpenError::alreadyRunning);
    }
    EXPECT_FALSE(WidgetHostServer::isRunning(socket));
    auto again = WidgetHostServer::open(socket);
    ASSERT_TRUE(again.has_value());
    const auto kinds =
        kindsArriving(**again, 1, [&] { LocalWidgetCenter(socket).reloadTimelines("k"); });
    EXPECT_THAT(kinds, ElementsAre("k"));
}

} // namespace
