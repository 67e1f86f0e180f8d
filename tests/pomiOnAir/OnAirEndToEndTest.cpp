// SPDX-License-Identifier: MIT
#include "Fixtures.h"
#include "HttpsTestServer.h"
#include "PrivateSessionBus.h"
#include "RadioClient.h"
#include "SqliteDefaultsStore.h"
#include "TemporaryDirectory.h"

#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDBusConnectionInterface>
#include <QProcess>
#include <QTest>

using testing::HasSubstr;

namespace {

// The real program, run as a user would, against the loopback HTTPS server: each station's host
// is a name the server's certificate carries.
class OnAirEndToEnd : public testing::Test {
protected:
    // Prepares the pages and the environment but starts no process, so a test can still change
    // m_environment before its first start().
    void SetUp() override
    {
        for (const char* path : {"/songlist/", "/", "/search"}) {
            m_server.https().Get(
                path, [this](const httplib::Request& request, httplib::Response& response) {
                    {
                        // Handlers run on the server's threads while the test polls requested()
                        // from its own, so the list is locked. The lock is let go before the page
                        // is read from disk.
                        const std::lock_guard lock(m_mutex);
                        // Host and path are joined without a separator, as in
                        // "jwave.test/songlist/", because one server answers for all the stations
                        // and the path alone does not name the host.
                        m_requests.push_back(request.get_header_value("Host") + request.path);
                    }
                    response.set_content(pageFor(request.path), "text/html; charset=utf-8");
                });
        }
        // The XDG rules want the runtime folder open to its owner alone, so the mode is set
        // explicitly after creation, whatever the umask left.
        const std::filesystem::path runtime = m_home.path() / "run";
        std::filesystem::create_directory(runtime);
        ::chmod(runtime.c_str(), 0700);

        std::string connectTo;
        // Entries are joined with commas and none leads or trails: two entries a and b become
        // "a,b".
        for (const std::string& entry : m_server.transportOptions().connectTo) {
            connectTo += (connectTo.empty() ? "" : ",") + entry;
        }
        // Starts from the real environment, so that the program still finds its libraries, then
        // points every folder it uses into m_home, away from the user's own settings.
        m_environment = QProcessEnvironment::systemEnvironment();
        const auto set = [this](const char* name, const std::string& value) {
            m_environment.insert(QString::fromLatin1(name), QString::fromStdString(value));
        };
        set("HOME", m_home.path().string());
        set("XDG_RUNTIME_DIR", runtime.string());
        set("XDG_CONFIG_HOME", (m_home.path() / "config").string());
        set("XDG_DATA_HOME", (m_home.path() / "data").string());
        set("QT_QPA_PLATFORM", "offscreen");
        set("POMIRADIO_LOG", "stderr");
        set("POMIRADIO_JWAVE_HOST", "jwave.test");
        set("POMIRADIO_TOKYOFM_HOST", "tokyofm.test");
        set("POMIRADIO_INTERFM_HOST", "interfm.test");
        set("POMIRADIO_COVER_HOST", "covers.test");
        set("POMIRADIO_CA_FILE", m_server.caFile().string());
        set("POMIRADIO_CONNECT_TO", connectTo);
        // A value inherited from the developer's shell must not reach the program.
        m_environment.remove(QStringLiteral("POMIRADIO_DEMO"));
    }

    static std::string pageFor(const std::string& path)
    {
        if (path == "/songlist/") {
            return readFixture("jWave-page.html");
        }
        // Whatever is neither "/songlist/" nor "/search" gets the TOKYO FM page; among the
        // registered paths that is "/".
        return readFixture(path == "/search" ? "interFM-page.html" : "tokyoFM-page.html");
    }

    bool requested(const std::string& hostAndPath)
    {
        const std::lock_guard lock(m_mutex);
        return std::find(m_requests.begin(), m_requests.end(), hostAndPath) != m_requests.end();
    }

    void start(QProcess& process, const QStringList& arguments)
    {
        // QProcess takes the environment when it starts, so later changes to m_environment do not
        // reach a process already running.
        process.setProcessEnvironment(m_environment);
        process.start(QStringLiteral(POMI_ONAIR_EXECUTABLE), arguments);
    }

    // A later launch: it hands over its arguments and ends.
    int launchAgain(const QStringList& arguments)
    {
        QProcess process;
        start(process, arguments);
        // A launch that hangs or crashes gives -1, which no test expects. The killed process is
        // waited for, so that it is gone before its QProcess is destroyed.
        if (!process.waitForFinished(20000)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // The lines the running application has written to standard error, once text is among them.
    static bool logs(QProcess& application, QString& log, const QString& text)
    {
        return QTest::qWaitFor(
            [&] {
                // Reading takes the output out of the process, so the text is gathered in the
                // caller's log. A line that came in during an earlier wait is therefore still
                // found.
                log += QString::fromUtf8(application.readAllStandardError());
                return log.contains(text);
            },
            20000);
    }

    bool cached(RadioStation station) const
    {
        // Early polls come before the application has created its store; that counts as not cached
        // yet.
        if (!std::filesystem::exists(storePath())) {
            return false;
        }
        // Opened afresh on each poll, beside the running application, to see what it has really
        // written to disk.
        auto store = SqliteDefaultsStore::open(storePath());
        return store && (*store)->data(RadioClient::cacheKey(station)).has_value();
    }

    std::filesystem::path storePath() const
    {
        // Follows from XDG_CONFIG_HOME as SetUp() sets it; the two must change together.
        return m_home.path() / "config" / "pomiOnAir" / "defaults.sqlite3";
    }

    TemporaryDirectory m_home;
    // These names must match the POMIRADIO host variables set in SetUp(), or the certificate would
    // not fit the host asked for.
    HttpsTestServer m_server{{"jwave.test", "tokyofm.test", "interfm.test", "covers.test"}};
    QProcessEnvironment m_environment;
    // Guards m_requests, which the server's threads fill.
    std::mutex m_mutex;
    std::vector<std::string> m_requests;
};

} // namespace

TEST_F(OnAirEndToEnd, FollowsALinkHandedOverByASecondLaunch)
{
    QProcess application;
    start(application, {});
    ASSERT_TRUE(application.waitForStarted(10000));
    QString log;
    // All waits add to one log, so that the counts at the end cover the whole run.
    const auto logged = [&](const QString& text) {
        return QTest::qWaitFor(
            [&] {
                log += QString::fromUtf8(application.readAllStandardError());
                return log.contains(text);
            },
            20000);
    };

    // The launch opens the main window and fetches the restored station, J-WAVE for a new user.
    EXPECT_TRUE(logged(QStringLiteral("WindowLifecycle: Created the single main window")));
    // The request reaches the server before the song is stored, so the two are awaited separately.
    EXPECT_TRUE(QTest::qWaitFor([&] { return requested("jwave.test/songlist/"); }, 20000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return cached(RadioStation::jWave); }, 20000));

    // Exit code 0 means the second launch ended by itself; that the link was followed shows only
    // in the first process's log and requests.
    EXPECT_EQ(launchAgain({QStringLiteral("pomionair://station/interFM")}), 0);
    EXPECT_TRUE(logged(QStringLiteral("WindowLifecycle: Widget link handled for interFM")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return requested("interfm.test/search"); }, 20000));
    // The pipeline runs for real: the song reaches the application's cache.
    EXPECT_TRUE(QTest::qWaitFor([&] { return cached(RadioStation::interFM); }, 20000));

    // A plain second launch brings the same window back.
    EXPECT_EQ(launchAgain({}), 0);

    EXPECT_EQ(launchAgain({QStringLiteral("--quit")}), 0);
    ASSERT_TRUE(application.waitForFinished(20000)) << log.toStdString();
    // Picks up what was written between the last wait and the exit; without it the count below
    // could miss a second window.
    log += QString::fromUtf8(application.readAllStandardError());
    EXPECT_EQ(log.count(QStringLiteral("WindowLifecycle: Created the single main window")), 1)
        << log.toStdString();
    EXPECT_EQ(application.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(application.exitCode(), 0);

    // Read after the application has ended, so this is the selection a next start would restore.
    auto store = SqliteDefaultsStore::open(storePath());
    ASSERT_TRUE(store) << store.error();
    EXPECT_EQ((*store)->text("selected-radio-station"), "interFM");
    // J-WAVE was fetched as the restored station, which must not be reported as a followed link.
    EXPECT_THAT(log.toStdString(), testing::Not(HasSubstr("Widget link handled for jWave")));
}

// An instance killed outright leaves its socket behind: the next start takes over and answers
// the launches after it.
TEST_F(OnAirEndToEnd, AStartAfterACrashTakesOver)
{
    QProcess crashed;
    start(crashed, {});
    ASSERT_TRUE(crashed.waitForStarted(10000));
    const std::filesystem::path socket = m_home.path() / "run" / "pomiOnAir.socket";
    // Killing the process before its socket exists would leave nothing to take over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(socket); }, 20000));
    // On Unix this is SIGKILL, which gives the process no chance to remove its socket.
    crashed.kill();
    ASSERT_TRUE(crashed.waitForFinished(10000));
    // Confirms the starting point of the test: the file is there with nobody behind it.
    EXPECT_TRUE(std::filesystem::exists(socket));

    QProcess next;
    start(next, {QStringLiteral("pomionair://station/tokyoFM")});
    ASSERT_TRUE(next.waitForStarted(10000));
    QString log;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            log += QString::fromUtf8(next.readAllStandardError());
            return log.contains(QStringLiteral("Widget link handled for tokyoFM"));
        },
        20000))
        << log.toStdString();
    // Still running means it became the instance itself instead of handing its link to the dead
    // one and ending.
    EXPECT_EQ(next.state(), QProcess::Running);
    // Reaching it with a further launch shows that the leftover socket was replaced by a working
    // one.
    EXPECT_EQ(launchAgain({QStringLiteral("--quit")}), 0);
    EXPECT_TRUE(next.waitForFinished(20000));
    EXPECT_EQ(next.exitCode(), 0);
}

TEST_F(OnAirEndToEnd, QuitWithNothingRunningStartsNothing)
{
    EXPECT_EQ(launchAgain({QStringLiteral("--quit")}), 0);
    // No store file means the launch ended before any saved state was created.
    EXPECT_FALSE(std::filesystem::exists(storePath()));
}

TEST_F(OnAirEndToEnd, WithoutADisplayItSaysSoInsteadOfAborting)
{
    // SetUp() chose the offscreen platform, which needs no display, so that has to go as well as
    // the two display variables.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        m_environment.remove(QString::fromLatin1(name));
    }
    QProcess process;
    start(process, {});
    ASSERT_TRUE(process.waitForFinished(20000));
    // An abort would end the process by a signal and show up here as a crash exit; a plain exit
    // with code 1 is a reported error.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_THAT(process.readAllStandardError().toStdString(), HasSubstr("no display"));
}

// The login race as a user meets it: the panel's tray comes after the program, which then shows
// its item there, with the song on air as the item's tooltip.
TEST_F(OnAirEndToEnd, ATrayThatStartsLaterGetsTheItemWithTheSong)
{
    // The bus has to run before the program starts, since its address is handed over in the
    // environment.
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    QProcess application;
    start(application, {});
    ASSERT_TRUE(application.waitForStarted(10000));
    // The name is made of the process id and a running number: process 4242 registers
    // org.kde.StatusNotifierItem-4242-1.
    const QString item =
        QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(application.processId());
    QDBusConnection panel = bus.connect(QStringLiteral("panel"));
    // The item must be on the bus while no watcher exists yet; this wait fixes the order the test
    // is about.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return panel.interface()->isServiceRegistered(item).value(); }, 20000));
    // The song is awaited before the tray appears, so that the tooltip has something to show when
    // it is read.
    EXPECT_TRUE(QTest::qWaitFor([&] { return cached(RadioStation::jWave); }, 20000));

    FakeWatcher watcher;
    // The object is registered before the service name: the program may call as soon as the name
    // appears, and the object must be there to answer.
    ASSERT_TRUE(panel.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), &watcher));
    ASSERT_TRUE(panel.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.registered.isEmpty(); }, 20000));
    // Exactly one entry: registering twice would fail here too.
    EXPECT_EQ(watcher.registered, QStringList{item});
    const auto [title, description] = readToolTip(panel, item);
    EXPECT_EQ(title, QStringLiteral("夜明けの&ラジオ☆ スター / ミナト ユウキ & ザ・ハーバーズ"));
    EXPECT_EQ(description, QStringLiteral("J-WAVE · 14:38 JST · 最新掲載曲"));

    EXPECT_EQ(launchAgain({QStringLiteral("--quit")}), 0);
    EXPECT_TRUE(application.waitForFinished(20000));
}

TEST_F(OnAirEndToEnd, AStoreThatRefusesWritesIsToldOnceAndReadingGoesOn)
{
    // A table that an older or foreign build left with a column this one does not fill.
    std::filesystem::create_directories(storePath().parent_path());
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(storePath().c_str(), &database), SQLITE_OK);
    // The extra column is NOT NULL and has no default, so an insert that leaves it out is refused,
    // while reading the table still works.
    ASSERT_EQ(sqlite3_exec(database,
                           "CREATE TABLE defaults(key TEXT PRIMARY KEY, value, "
                           "changed INTEGER NOT NULL)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closed before the program starts, so that a refused write comes from the table and not from
    // a lock held here.
    sqlite3_close(database);
    QProcess application;
    start(application, {});
    ASSERT_TRUE(application.waitForStarted(10000));
    QString log;

    // The first fetch's song cannot go into the cache, then the station change is refused.
    EXPECT_TRUE(logs(application, log,
                     QStringLiteral("SavedState: 最後に取得した曲を保存できませんでした")));
    EXPECT_EQ(launchAgain({QStringLiteral("pomionair://station/interFM")}), 0);
    EXPECT_TRUE(logs(application, log, QStringLiteral("SavedState: 選局を保存できませんでした")));
    // The new station is fetched although the selection could not be stored.
    EXPECT_TRUE(QTest::qWaitFor([&] { return requested("interfm.test/search"); }, 20000));
    EXPECT_EQ(launchAgain({QStringLiteral("pomionair://station/tokyoFM")}), 0);
    // Waits until the second station change has taken effect, so that a repeated message would
    // have had its chance before the quit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return requested("tokyofm.test/"); }, 20000));

    EXPECT_EQ(launchAgain({QStringLiteral("--quit")}), 0);
    ASSERT_TRUE(application.waitForFinished(20000));
    log += QString::fromUtf8(application.readAllStandardError());
    // Two changes were refused, to interFM and to TOKYO FM, yet the message may stand only once in
    // the whole log.
    EXPECT_EQ(log.count(QStringLiteral("選局を保存できませんでした")), 1) << log.toStdString();
    EXPECT_EQ(application.exitCode(), 0);
}

TEST_F(OnAirEndToEnd, UnusableFoldersCostTheSavedStateNotTheApplication)
{
    // Every folder the application keeps things in is a plain file.
    const std::filesystem::path file = m_home.path() / "plain-file";
    // Nothing can be created beneath a plain file, and unlike a folder without write permission
    // this holds for root as well.
    writeFileBytes(file, Bytes{1});
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
        // Replaces the folders SetUp() gave, and so has to come before start().
        m_environment.insert(QString::fromLatin1(name), QString::fromStdString(file.string()));
    }
    QProcess application;
    start(application, {});
    ASSERT_TRUE(application.waitForStarted(10000));
    QString log;

    // Each lost facility is reported on its own: settings, play history, and the links or launches
    // that come later.
    EXPECT_TRUE(logs(application, log, QStringLiteral("SavedState: 設定を保存できません")));
    EXPECT_TRUE(logs(application, log, QStringLiteral("SavedState: 再生履歴を開けないため")));
    EXPECT_TRUE(logs(application, log, QStringLiteral("SavedState: 後から開いたリンクや起動は")));
    EXPECT_TRUE(logs(application, log, QStringLiteral("Created the single main window")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return requested("jwave.test/songlist/"); }, 20000));
    EXPECT_EQ(application.state(), QProcess::Running) << log.toStdString();
    // Without a runtime folder there is no socket through which a --quit launch could reach this
    // process, so it is asked to end by a signal.
    application.terminate();
    application.waitForFinished(20000);
}
