// SPDX-License-Identifier: MIT
#include "SessionChannel.h"

#include "MemoryLogSink.h"
#include "SessionClient.h"
#include "SessionServer.h"
#include "TemporaryDirectory.h"
#include "TestEnvironment.h"

#include <fcntl.h>
#include <fstream>
#include <future>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTest>

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// A raw client that connects and then does only what the test tells it.
int connectTo(const std::filesystem::path& path)
{
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zeroed and the copy stops one byte short, so the path always ends in a null
    // byte.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// Whether the server has closed its end: the client reads the end of the stream.
bool closedByServer(int descriptor)
{
    char byte = 0;
    // At the end of the stream recv() gives 0; on an open connection with nothing to read it gives
    // -1. MSG_DONTWAIT matters because the server runs on this same thread: a blocking read would
    // keep it from ever closing its end.
    return ::recv(descriptor, &byte, 1, MSG_DONTWAIT) == 0;
}

// Gives each test a channel in a folder of its own and gathers the lines its server receives. The
// server works only while the test's thread processes events, so tests wait with qWaitFor or
// send() and never block on the server directly.
class SessionChannelTest : public testing::Test {
protected:
    // Returns null after recording the failure, so callers assert on the result before going on.
    std::unique_ptr<SessionServer> listen(SessionServerLimits limits = {})
    {
        auto server = SessionServer::listen(channel, limits, Logger("test", "Channel", log));
        EXPECT_TRUE(server) << server.error();
        if (!server) {
            return nullptr;
        }
        // The lambda writes to the fixture's lines. Tests keep the server in a local variable,
        // which is gone before the fixture is.
        QObject::connect(server->get(), &SessionServer::lineReceived,
                         [this](const QByteArray& line) { lines.push_back(line.toStdString()); });
        return std::move(*server);
    }

    // Sends on another thread while this one runs the server's event loop.
    std::expected<void, std::string> send(const std::vector<std::string>& sent,
                                          std::chrono::milliseconds timeLimit = 10s)
    {
        auto sending =
            std::async(std::launch::async, [&] { return sendToSession(channel, sent, timeLimit); });
        // The wait outlasts the default time limit of 10 s, so a send that gives up by itself is
        // reported with its own error. get() then joins the result, and the references captured
        // above stay valid until it has.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return sending.wait_for(0s) == std::future_status::ready; }, 20000));
        return sending.get();
    }

    TemporaryDirectory directory;
    // Built from the directory's path, so it has to stay declared after the directory.
    SessionChannel channel{directory.path(), "test"};
    std::shared_ptr<MemoryLogSink> log = std::make_shared<MemoryLogSink>();
    std::vector<std::string> lines;
};

TEST(SessionRuntimeDirectory, APrivateFolderOfOurOwnOrNone)
{
    TemporaryDirectory shared;
    // The name the function under test gives its folder, with the user's id in it. The test has to
    // know it to plant something else there.
    const std::filesystem::path ours = shared.path() / ("pomi-" + std::to_string(::getuid()));
    const Environment noRuntime = environmentOf({{"TMPDIR", shared.path().string()}});

    EXPECT_EQ(sessionRuntimeDirectory(environmentOf({{"XDG_RUNTIME_DIR", "/run/user/7"}})),
              std::filesystem::path("/run/user/7"));

    // Made private on first use, and found again.
    ASSERT_EQ(sessionRuntimeDirectory(noRuntime), ours);
    EXPECT_EQ(sessionRuntimeDirectory(noRuntime), ours);

    struct stat status {};

    // lstat() does not follow a link, so this looks at the folder itself.
    ASSERT_EQ(::lstat(ours.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700);

    // What another user may have put there first is never used.
    const struct {
        const char* name;
        std::function<void()> plant;
    } planted[] = {
        {"a folder others may enter",
         [&] {
             std::filesystem::create_directory(ours);
             ::chmod(ours.c_str(), 0755);
         }},
        {"a link to a folder",
         [&] { std::filesystem::create_directory_symlink(shared.path(), ours); }},
        {"a plain file", [&] { std::ofstream(ours) << "x"; }},
    };

    for (const auto& row : planted) {
        SCOPED_TRACE(row.name);
        // The first round clears the good folder made above, later ones what the last round
        // planted. remove_all() takes away a link without touching its target, which matters as
        // the planted link points to the parent folder.
        std::filesystem::remove_all(ours);
        row.plant();
        const auto folder = sessionRuntimeDirectory(noRuntime);
        ASSERT_FALSE(folder);
        EXPECT_THAT(folder.error(), HasSubstr("not a folder private to this user"));
    }
}

TEST_F(SessionChannelTest, OneHolderOfTheLockAtATime)
{
    EXPECT_FALSE(SessionLock::isHeld(channel));
    auto first = SessionLock::acquire(channel);
    // Two things are checked: that the attempt itself went without error, and that it gave a lock.
    // A lock held elsewhere is no error: the second attempt succeeds with an empty pointer.
    ASSERT_TRUE(first && *first);
    EXPECT_TRUE(SessionLock::isHeld(channel));
    auto second = SessionLock::acquire(channel);
    ASSERT_TRUE(second);
    EXPECT_FALSE(*second);

    // Destroying the lock object releases it, with the channel free again at once.
    first->reset();
    EXPECT_FALSE(SessionLock::isHeld(channel));
    auto third = SessionLock::acquire(channel);
    EXPECT_TRUE(third && *third);
}

TEST_F(SessionChannelTest, LinesArriveInOrderAndAreAcknowledgedOnceActedOn)
{
    // A socket file a program that is gone left behind.
    std::ofstream(channel.socketPath()) << "stale";
    auto server = listen();
    ASSERT_TRUE(server);

    const std::string longLine(1000, 'x');
    const auto sent = send({"first", "", longLine, "last"});
    EXPECT_TRUE(sent) << sent.error();
    // Checked right after send() returns, with no further wait: that holds only if the server
    // acknowledges after it has handed the lines on. The empty line counts as a line too.
    EXPECT_THAT(lines, ElementsAre("first", "", longLine, "last"));

    // A client still connected when the server goes must not keep the socket file from being
    // removed.
    const int descriptor = connectTo(channel.socketPath());
    ASSERT_GE(descriptor, 0);
    server.reset();
    EXPECT_FALSE(std::filesystem::exists(channel.socketPath()));
    ::close(descriptor);
    EXPECT_FALSE(send({"nobody listens"}, 100ms));
}

// A line as long as the server allows comes in many slices and is handed on whole, once.
TEST_F(SessionChannelTest, AMegabyteLineArrivesWhole)
{
    auto server = listen({.maximumLineLength = 1024 * 1024});
    ASSERT_TRUE(server);
    std::string line(1024 * 1024, 'x');
    for (std::size_t at = 0; at < line.size(); at += 4096) {
        line[at] = '\t';
    }
    const auto sent = send({line, "next"});
    EXPECT_TRUE(sent) << sent.error();
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0], line);
    EXPECT_EQ(lines[1], "next");
    // The limit is inclusive: 1048576 characters passed above, and one more is refused.
    EXPECT_FALSE(send({line + "x"}, 2s));
}

TEST_F(SessionChannelTest, AFireAndForgetLineArrivesEvenThoughItsSenderHasGone)
{
    EXPECT_FALSE(postToSession(channel.socketPath(), "nobody listens"));
    auto server = listen();
    ASSERT_TRUE(server);
    // No events are processed between the posts, so success means only that the line was left with
    // the socket. The wait below is what lets the server read both.
    EXPECT_TRUE(postToSession(channel.socketPath(), "one"));
    EXPECT_TRUE(postToSession(channel.socketPath(), "two"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return lines.size() == 2; }, 10000));
    EXPECT_THAT(lines, ElementsAre("one", "two"));
}

TEST_F(SessionChannelTest, SilentStuckAndFloodingClientsAreDroppedOthersServed)
{
    // Each client breaks one limit: silent sends nothing and unfinished never ends its line, so
    // both meet the 200 ms deadline, while overlong sends 200 characters where 100 are allowed.
    auto server = listen({.maximumLineLength = 100, .clientDeadline = 200ms, .maximumClients = 8});
    ASSERT_TRUE(server);
    const int silent = connectTo(channel.socketPath());
    const int unfinished = connectTo(channel.socketPath());
    const int overlong = connectTo(channel.socketPath());
    ASSERT_GE(std::min({silent, unfinished, overlong}), 0);
    ASSERT_EQ(::send(unfinished, "half a li", 9, 0), 9);
    const std::string flood(200, 'x');
    ASSERT_EQ(::send(overlong, flood.data(), flood.size(), 0), 200);

    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return closedByServer(silent) && closedByServer(unfinished) && closedByServer(overlong);
        },
        10000));
    EXPECT_TRUE(lines.empty());

    // More connections than the server serves at once: it never holds more, and a sender
    // after them still gets through.
    std::vector<int> crowd;
    for (int index = 0; index < 40; ++index) {
        crowd.push_back(connectTo(channel.socketPath()));
    }
    // Shorter than the 200 ms deadline, so it is the limit of 8 that keeps the count down and not
    // clients timing out.
    QTest::qWait(50);
    EXPECT_LE(server->clientCount(), 8U);
    const auto sent = send({"after the crowd"});
    EXPECT_TRUE(sent) << sent.error();
    EXPECT_THAT(lines, ElementsAre("after the crowd"));
    for (const int descriptor : crowd) {
        ::close(descriptor);
    }
    for (const int descriptor : {silent, unfinished, overlong}) {
        ::close(descriptor);
    }
}

// Takes every descriptor the process may open but one, under a low limit, until destroyed.
class DescriptorsTaken {
public:
    // Lowers the soft limit to at most 256, so filling the table is quick, then duplicates
    // descriptor 0 until dup() fails. Closing the last duplicate leaves exactly one free.
    DescriptorsTaken()
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit low = m_saved;
        low.rlim_cur = std::min<rlim_t>(m_saved.rlim_cur, 256);
        ::setrlimit(RLIMIT_NOFILE, &low);
        for (int descriptor = 0; (descriptor = ::dup(0)) >= 0;) {
            m_taken.push_back(descriptor);
        }
        ::close(m_taken.back());
        m_taken.pop_back();
    }

    ~DescriptorsTaken()
    {
        for (const int descriptor : m_taken) {
            ::close(descriptor);
        }
        ::setrlimit(RLIMIT_NOFILE, &m_saved);
    }

    // A copy would close the same descriptor numbers a second time, by when they may belong to
    // something else.
    DescriptorsTaken(const DescriptorsTaken&) = delete;
    DescriptorsTaken& operator=(const DescriptorsTaken&) = delete;

private:
    rlimit m_saved{};
    std::vector<int> m_taken;
};

class SessionChannelLimitTest : public SessionChannelTest {
protected:
    // UndefinedBehaviorSanitizer checks the object of a call the first time it meets its type,
    // through a pipe that it cannot open while every descriptor is taken: a client served and a
    // line logged beforehand introduce it to the types of the failure's path.
    void introduceTheSanitizer(SessionServer& server)
    {
        ASSERT_TRUE(send({"before"}));
        // The client's connection has to be gone first, or its descriptor could come free later
        // and upset the count of those taken.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.clientCount() == 0; }, 10000));
        // Becomes message 0 of the log, which is why the tests look for the failure at index 1.
        Logger("test", "Channel", log).log("listening");
    }
};

TEST_F(SessionChannelLimitTest, AFailedAcceptIsLoggedAndTheServerKeepsListening)
{
    // A short delay before the next accept(), so the waiting client is served soon after
    // descriptors are free again.
    auto server = listen({.acceptRetryDelay = 20ms});
    ASSERT_TRUE(server);
    introduceTheSanitizer(*server);

    int waiting = -1;
    {
        // The client takes the last descriptor, so the server's accept() fails.
        const DescriptorsTaken taken;
        // The kernel completes a connection to a listening socket before accept() is called, so
        // connecting and sending both succeed while the server has no descriptor to take the
        // client with.
        waiting = connectTo(channel.socketPath());
        ASSERT_GE(waiting, 0);
        ASSERT_EQ(::send(waiting, "waited\n", 7, 0), 7);
        EXPECT_TRUE(QTest::qWaitFor([&] { return log->messages().size() > 1; }, 10000));
    }

    EXPECT_THAT(log->messages().at(1), HasSubstr("Too many open files"));
    EXPECT_TRUE(std::filesystem::exists(channel.socketPath()));
    // The descriptors were given back at the end of the block, so a retry accepts the client,
    // whose line has been waiting in the socket. With "before" it makes two.
    EXPECT_TRUE(QTest::qWaitFor([&] { return lines.size() == 2; }, 10000));
    const auto sent = send({"later"});
    EXPECT_TRUE(sent) << sent.error();
    EXPECT_THAT(lines, ElementsAre("before", "waited", "later"));
    ::close(waiting);
}

// Unlike the case above, the server has clients to give up here. Its accept() fails, it closes the
// connection it has held longest, and the descriptor this frees takes the new client while the
// others are still taken.
TEST_F(SessionChannelLimitTest, AtTheDescriptorLimitTheOldestClientMakesRoom)
{
    auto server = listen();
    ASSERT_TRUE(server);
    introduceTheSanitizer(*server);
    const int oldest = connectTo(channel.socketPath());
    const int silent = connectTo(channel.socketPath());
    // Both have to be accepted before the descriptors run out. Otherwise the server would have no
    // client to drop, or the wrong one would count as the oldest.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->clientCount() == 2; }, 10000));

    int speaking = -1;
    {
        const DescriptorsTaken taken;
        speaking = connectTo(channel.socketPath());
        ASSERT_GE(speaking, 0);
        ASSERT_EQ(::send(speaking, "spoke\n", 6, 0), 6);
        // Waited for inside the block: the line has to arrive while descriptors are still short,
        // not after they are released.
        EXPECT_TRUE(QTest::qWaitFor([&] { return lines.size() == 2; }, 10000));
    }
    EXPECT_THAT(lines, ElementsAre("before", "spoke"));
    EXPECT_TRUE(closedByServer(oldest));
    // One freed descriptor is enough, so the second client stays connected though it too has said
    // nothing.
    EXPECT_FALSE(closedByServer(silent));
    EXPECT_THAT(log->messages().at(1), HasSubstr("Too many open files"));
    for (const int descriptor : {oldest, silent, speaking}) {
        ::close(descriptor);
    }
}

} // namespace
