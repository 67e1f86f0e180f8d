// SPDX-License-Identifier: MIT
#include "SongNotifier.h"

#include "QtText.h"

namespace {

// A song is the same airing when its title, artist and printed time agree; a cover that turns up
// later in the same airing is no new song.
bool sameSong(const RadioTrack& a, const RadioTrack& b)
{
    return a.title == b.title && a.artist == b.artist && a.airedAt == b.airedAt;
}

QImage coverOf(const RadioReading& reading)
{
    // Stays a null image when there is no artwork or its bytes cannot be decoded; the notification
    // then simply has no cover.
    QImage cover;
    if (reading.artwork) {
        cover.loadFromData(reinterpret_cast<const uchar*>(reading.artwork->data()),
                           static_cast<int>(reading.artwork->size()));
    }
    return cover;
}

} // namespace

SongNotifier::SongNotifier(NotificationSender& sender)
    : m_sender(sender)
{
}

void SongNotifier::observe(RadioStation station, const RadioReading& reading, bool enabled)
{
    // Returns before the map is touched, so a gap does not make the station forget its song: live
    // A, last known, live A again sends nothing.
    if (reading.status != RadioStatus::live || !reading.track) {
        return;
    }
    const auto known = m_lastSongs.find(station);
    // Must be worked out before the insert below, which overwrites the very entry `known` points
    // to; afterwards the song would be compared with itself. A station without an entry counts as
    // unchanged.
    const bool changed = known != m_lastSongs.end() && !sameSong(known->second, *reading.track);
    m_lastSongs.insert_or_assign(station, *reading.track);
    if (changed && enabled) {
        m_sender.send(notificationFor(reading));
    }
}

SongNotification SongNotifier::notificationFor(const RadioReading& reading)
{
    SongNotification notification;
    if (!reading.track) {
        return notification;
    }
    notification.summary = qText(reading.track->title);
    // An artist X aired at 12:34 gives "X" on the first line and "12:34 放送 (JST)" on the second.
    notification.body =
        qText(reading.track->artist) + '\n' + qText(reading.track->airedAt) + " 放送 (JST)";
    notification.image = coverOf(reading);
    return notification;
}

SongNotification SongNotifier::favouriteNotificationFor(RadioStation station,
                                                        const RadioReading& reading)
{
    // The activation stays empty here, so a caller that wants a click to do something sets it
    // before sending.
    SongNotification notification;
    if (!reading.track) {
        return notification;
    }
    notification.summary = "♪ お気に入り: " + qText(reading.track->artist);
    notification.body = qText(reading.track->title) + " — " + qText(displayName(station)) + ' ' +
                        qText(reading.track->airedAt) + " 放送";
    notification.image = coverOf(reading);
    return notification;
}
