// SPDX-License-Identifier: MIT
#pragma once

#include "RadioReading.h"
#include "RadioStation.h"

#include <functional>
#include <map>

#include <QImage>
#include <QString>

// One desktop notification: the song's title as its summary, the artist and aired time below,
// and the cover when the reading has one.
struct SongNotification {
    QString summary;
    QString body;
    QImage image;
    // What a click on the notification does; none: a click only dismisses it.
    std::function<void()> activated = nullptr;
};

// Where notifications go; the desktop's notification service in the application.
class NotificationSender {
public:
    virtual ~NotificationSender() = default;
    virtual void send(const SongNotification& notification) = 0;
};

// Tells the user when the song on air changes. Only live readings count: a last known, demo or
// loading reading never notifies, and neither does the first song this process sees on a
// station (there is no change to tell of then, at start-up or on switching to the station).
class SongNotifier {
public:
    explicit SongNotifier(NotificationSender& sender);

    // Called with every reading the application applies; sends only while enabled, but keeps
    // following the songs either way so that switching it on does not announce an old song.
    void observe(RadioStation station, const RadioReading& reading, bool enabled);

    static SongNotification notificationFor(const RadioReading& reading);
    // "♪ お気に入り: ARTIST" over "TITLE — STATION HH:MM 放送", with the cover when there is one.
    static SongNotification favouriteNotificationFor(RadioStation station,
                                                     const RadioReading& reading);

private:
    NotificationSender& m_sender;
    std::map<RadioStation, RadioTrack> m_lastSongs;
};
