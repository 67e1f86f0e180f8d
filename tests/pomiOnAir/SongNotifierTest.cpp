// SPDX-License-Identifier: MIT
#include "SongNotifier.h"

#include "DBusNotificationSender.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSignalSpy>

namespace {

// Checks when SongNotifier tells of a song and how DBusNotificationSender carries that to the
// desktop. The first test feeds rows of readings to a notifier and compares the summaries kept by
// this sender. The others start a private bus with a fake notification service on it, send through
// the real sender, and examine the call that arrives, the id used to replace the last
// notification, and the click that comes back as a signal.
class RecordingSender final : public NotificationSender {
public:
    void send(const SongNotification& notification) override { sent.push_back(notification); }

    std::vector<SongNotification> sent;
};

// A reading whose artist is fixed, so that the rows tell songs apart by title and time alone. By
// default it is live and aired at 14:38.
RadioReading reading(std::string title, RadioStatus status = RadioStatus::live,
                     std::string airedAt = "14:38")
{
    return {.track =
                RadioTrack{std::move(title), "ミナト ユウキ", std::move(airedAt), std::nullopt},
            .checkedAt = RadioTime{},
            .status = status,
            .detail = std::nullopt,
            .artwork = std::nullopt};
}

} // namespace

TEST(SongNotifier, TellsOfANewLiveSongOnly)
{
    struct Seen {
        RadioStation station;
        RadioReading reading;
        bool enabled = true;
    };

    // The readings are fed in order, and the summaries are the notifications expected from them,
    // also in order.
    struct Row {
        const char* name;
        std::vector<Seen> seen;
        std::vector<QString> summaries;
    };

    const RadioStation jWave = RadioStation::jWave;
    // In the last row A is the first song, B is noted while switched off, B again is then no
    // change, and C is the only one told.
    const Row rows[] = {
        {"the first song of a station is no change", {{jWave, reading("A")}}, {}},
        {"a new song", {{jWave, reading("A")}, {jWave, reading("B")}}, {"B"}},
        {"the same song again", {{jWave, reading("A")}, {jWave, reading("A")}}, {}},
        {"the same title at another time",
         {{jWave, reading("A")}, {jWave, reading("A", RadioStatus::live, "14:42")}},
         {"A"}},
        {"last known, demo and loading readings",
         {{jWave, reading("A")},
          {jWave, reading("B", RadioStatus::lastKnown)},
          {jWave, reading("C", RadioStatus::demo)},
          {jWave, reading("D", RadioStatus::loading)}},
         {}},
        {"each station has its own song",
         {{jWave, reading("A")}, {RadioStation::interFM, reading("B")}, {jWave, reading("A")}},
         {}},
        {"switched off, then on: the song seen meanwhile is not news",
         {{jWave, reading("A")},
          {jWave, reading("B"), false},
          {jWave, reading("B")},
          {jWave, reading("C")}},
         {"C"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The notifier remembers the last song of each station, so every row needs a new one.
        RecordingSender sender;
        SongNotifier notifier(sender);
        for (const Seen& seen : row.seen) {
            // It is called even when notifications are off; that is how a song heard meanwhile
            // becomes known and is not news later.
            notifier.observe(seen.station, seen.reading, seen.enabled);
        }
        std::vector<QString> summaries;
        for (const SongNotification& notification : sender.sent) {
            summaries.push_back(notification.summary);
        }
        EXPECT_EQ(summaries, row.summaries);
    }
}

namespace {

// The freedesktop notification service, as far as a sender can see it.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // The arguments of one Notify call that the tests look at; the icon and the timeout are
    // dropped.
    struct Call {
        QString application;
        uint replaces;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };

    std::vector<Call> calls;

Q_SIGNALS:
    // Lets a QSignalSpy wait for the call, which arrives through the event loop.
    void notified();
    // What the service sends when the user clicks a notification.
    void ActionInvoked(uint id, const QString& action);

public Q_SLOTS:

    // Qt derives the D-Bus signature from these parameter types, so the unnamed icon and timeout
    // have to stay or the sender's call would not match.
    uint Notify(const QString& application, uint replaces, const QString&, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int)
    {
        calls.push_back({application, replaces, summary, body, actions, hints});
        Q_EMIT notified();
        // The call is already in the list, so the first id is 42 and the second 43. It is never 0,
        // which in this protocol means that nothing is replaced.
        return 41 + static_cast<uint>(calls.size());
    }
};

// A session bus of the test's own, so nothing reaches the desktop's notifications.
class PrivateBus {
public:
    PrivateBus()
    {
        // The daemon prints its address on standard output, where QProcess can read it. Without
        // forking it stays the child that the destructor kills.
        m_daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        // If the daemon does not start or prints nothing in 10 seconds, the address stays empty
        // and isUp() says false.
        if (m_daemon.waitForReadyRead(10'000)) {
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        }
    }

    ~PrivateBus()
    {
        m_daemon.kill();
        // Waits for the end, so that the QProcess is not destroyed while its program still runs.
        m_daemon.waitForFinished();
    }

    QDBusConnection connect(const QString& name) const
    {
        // Qt keeps connections by name for the whole process and gives back an existing one for a
        // name in use, so the tests use different names.
        return QDBusConnection::connectToBus(m_address, name);
    }

    bool isUp() const { return !m_address.isEmpty(); }

private:
    QProcess m_daemon;
    QString m_address;
};

} // namespace

TEST(DBusNotificationSender, SendsTheSongWithItsCoverAndReplacesTheLastOne)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isUp()) << "dbus-daemon did not start";
    QDBusConnection serviceBus = bus.connect("service");
    FakeNotifications service;
    // The object is there before the name is taken, so whoever sees the name can call it at once.
    ASSERT_TRUE(serviceBus.registerObject("/org/freedesktop/Notifications", &service,
                                          QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(serviceBus.registerService("org.freedesktop.Notifications"));

    DBusNotificationSender sender(bus.connect("sender"));
    // The "&" in the title and the angle brackets in the artist show which parts get escaped: the
    // body is markup, the summary plain text.
    RadioReading withCover = reading("夜明けの&ラジオ");
    withCover.track->artist = "<ミナト>";
    withCover.artwork = makeTestJpeg(64, 48);
    QSignalSpy notified(&service, &FakeNotifications::notified);
    sender.send(SongNotifier::notificationFor(withCover));
    ASSERT_TRUE(notified.wait(5000));
    // The second waits for the first's reply, so it can name the notification it replaces.
    QDeadlineTimer deadline(5000);
    // The spy fires inside Notify, before its reply is sent, so the id is still 0 at first. The
    // deadline keeps a lost reply from hanging the test.
    while (sender.lastNotificationId() == 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    sender.send(SongNotifier::notificationFor(reading("Next")));
    ASSERT_TRUE(notified.wait(5000));

    ASSERT_EQ(service.calls.size(), 2U);
    const FakeNotifications::Call& first = service.calls[0];
    EXPECT_EQ(first.application, "pomiOnAir");
    // 0 says that there is no earlier notification to replace.
    EXPECT_EQ(first.replaces, 0U);
    EXPECT_EQ(first.summary, "夜明けの&ラジオ");
    EXPECT_EQ(first.body, "&lt;ミナト&gt;\n14:38 放送 (JST)");
    EXPECT_EQ(first.hints.value("desktop-entry"), "jp.pomi.pomiOnAir");

    // The hint is a D-Bus structure that Qt leaves packed, so its fields must be read one by one
    // in the order they were sent.
    const QDBusArgument image = first.hints.value("image-data").value<QDBusArgument>();
    int width = 0;
    int height = 0;
    int stride = 0;
    bool alpha = false;
    int bits = 0;
    int channels = 0;
    QByteArray pixels;
    image.beginStructure();
    image >> width >> height >> stride >> alpha >> bits >> channels >> pixels;
    image.endStructure();
    // Four channels of 8 bits make 4 bytes a pixel, so a row of 64 pixels takes 256 bytes.
    EXPECT_EQ(std::tuple(width, height, stride, bits, channels), std::tuple(64, 48, 256, 8, 4));
    EXPECT_EQ(pixels.size(), 256 * 48);

    // The id given to the first call, 41 + 1.
    EXPECT_EQ(service.calls[1].replaces, 42U);
    EXPECT_FALSE(service.calls[1].hints.contains("image-data"));
}

TEST(DBusNotificationSender, AFavouritesNotificationRunsItsActivationWhenClicked)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isUp()) << "dbus-daemon did not start";
    QDBusConnection serviceBus = bus.connect("clicked service");
    FakeNotifications service;
    // The signals are exported too, or ActionInvoked would never leave the service for the bus.
    ASSERT_TRUE(serviceBus.registerObject("/org/freedesktop/Notifications", &service,
                                          QDBusConnection::ExportAllSlots |
                                              QDBusConnection::ExportAllSignals));
    ASSERT_TRUE(serviceBus.registerService("org.freedesktop.Notifications"));

    DBusNotificationSender sender(bus.connect("clicked sender"));
    RadioReading aired = reading("星降る交差点");
    aired.track->artist = "Nora Vale & ツバメ";
    SongNotification notification =
        SongNotifier::favouriteNotificationFor(RadioStation::interFM, aired);
    int clicks = 0;
    notification.activated = [&clicks] { ++clicks; };
    QSignalSpy notified(&service, &FakeNotifications::notified);
    sender.send(notification);
    ASSERT_TRUE(notified.wait(5000));
    QDeadlineTimer deadline(5000);
    while (sender.lastNotificationId() == 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    ASSERT_EQ(service.calls.size(), 1U);
    EXPECT_EQ(service.calls[0].summary, "♪ お気に入り: Nora Vale & ツバメ");
    EXPECT_EQ(service.calls[0].body, "星降る交差点 — interfm 14:38 放送");
    // The list alternates keys and labels: "default" is the key that comes back with a click, 開く
    // the text for the user.
    EXPECT_EQ(service.calls[0].actions, (QStringList{"default", "開く"}));

    // A click on another program's notification, or another action, is not ours.
    Q_EMIT service.ActionInvoked(sender.lastNotificationId() + 1, "default");
    Q_EMIT service.ActionInvoked(sender.lastNotificationId(), "other");
    Q_EMIT service.ActionInvoked(sender.lastNotificationId(), "default");
    deadline = QDeadlineTimer(5000);
    while (clicks == 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    // Messages from one connection arrive in the order sent, so the two foreign signals came
    // before the right one. This last round would also bring out a second activation.
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 1);
}

#include "SongNotifierTest.moc"
