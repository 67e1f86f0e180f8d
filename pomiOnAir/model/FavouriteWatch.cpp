// SPDX-License-Identifier: MIT
#include "FavouriteWatch.h"

#include "FavouriteArtists.h"
#include "LoopTimer.h"
#include "RadioPanels.h"
#include "ReadingSource.h"
#include "RefreshSchedule.h"

#include <algorithm>
#include <chrono>

#include <nlohmann/json.hpp>

#include <QPointer>

// Watches the selected station through the model's own readings and the other stations through
// background fetches, so that a favourite's airing is told whichever station plays it. follow
// keeps one m_followed entry per station to fetch, fetchDue starts what is due, and schedule then
// sets a timer for the earliest entry left. A result comes back through the event loop to
// applyFetched, which sets the next due time and hands the reading to heard. The model's readings
// go to heard directly, so both paths share one stored list of told airings.
FavouriteWatch::FavouriteWatch(RadioPanels& panels, FavouriteWatchServices services,
                               QObject* parent)
    : QObject(parent)
    , m_panels(panels)
    , m_services(std::move(services))
    , m_favourites(m_services.defaults)
    , m_selected(panels.station())
{
    connect(&m_panels, &RadioPanels::readingChanged, this,
            [this] { heard(m_panels.station(), m_panels.reading()); });
    connect(&m_panels, &RadioPanels::stationChanged, this, &FavouriteWatch::follow);
    // m_selected already equals the panels' station here, so no station counts as just let go:
    // with favourites stored, the other stations are fetched at once.
    follow();
}

FavouriteWatch::~FavouriteWatch()
{
    // Stops are requested before the members go, because the worker pool's destructor then waits
    // for runs still under way.
    for (auto& [station, followed] : m_followed) {
        if (followed.pending) {
            followed.pending->request_stop();
        }
    }
}

bool FavouriteWatch::addFavourite(std::string_view artist)
{
    if (!m_favourites.add(artist)) {
        return false;
    }
    follow();
    return true;
}

bool FavouriteWatch::removeFavourite(std::string_view artist)
{
    if (!m_favourites.remove(artist)) {
        return false;
    }
    // Once the last favourite is gone no station is wanted, so this drops every entry and stops
    // its pending fetch.
    follow();
    return true;
}

bool FavouriteWatch::isFollowing(RadioStation station) const
{
    return m_followed.contains(station);
}

void FavouriteWatch::follow()
{
    const RadioTime now = m_services.now();
    const RadioStation previous = m_selected;
    // Updated even while no favourites are listed; otherwise the first favourite added later would
    // take an old station for one just let go.
    m_selected = m_panels.station();
    const bool active = !m_favourites.names().empty();
    for (const RadioStation station : RadioStations::allCases) {
        const bool wanted = active && station != m_selected;
        const auto found = m_followed.find(station);
        if (!wanted && found != m_followed.end()) {
            // The model reads this one now; a fetch of ours still under way goes unheard.
            if (found->second.pending) {
                found->second.pending->request_stop();
            }
            m_followed.erase(found);
        } else if (wanted && found == m_followed.end()) {
            // The station the model has just let go was read within its last loop.
            const bool justRead = station == previous && previous != m_selected;
            Followed followed;
            followed.due = justRead ? now + RefreshSchedule::loopDelay(0) : now;
            m_followed.emplace(station, std::move(followed));
        }
    }
    fetchDue();
}

void FavouriteWatch::schedule()
{
    // Counted before the early return below, so a timer already running is disarmed even when
    // nothing is left to wait for.
    const std::uint64_t generation = ++m_timerGeneration;
    std::optional<RadioTime> next;
    for (const auto& [station, followed] : m_followed) {
        if (!followed.pending && (!next || followed.due < *next)) {
            next = followed.due;
        }
    }
    if (!next) {
        return;
    }
    // Rounded up so that the timer does not fire before the due time: 89.2 s left becomes 90 s,
    // and a time already past becomes 0.
    const auto delay = std::max(std::chrono::ceil<std::chrono::seconds>(*next - m_services.now()),
                                std::chrono::seconds(0));
    // The timer may outlive the watch.
    m_services.timer.start(delay, [watch = QPointer(this), generation] {
        if (watch && generation == watch->m_timerGeneration) {
            watch->fetchDue();
        }
    });
}

void FavouriteWatch::fetchDue()
{
    const RadioTime now = m_services.now();
    for (auto& [station, followed] : m_followed) {
        if (!followed.pending && followed.due <= now) {
            fetch(station, followed);
        }
    }
    schedule();
}

void FavouriteWatch::fetch(RadioStation station, Followed& followed)
{
    const RadioTime now = m_services.now();
    // An entry may be due before its cooldown is over; it is then only put off, and the schedule
    // call at the end of fetchDue picks up the new time.
    if (!RefreshSchedule::cooldownPassed(followed.lastAttempt, now)) {
        followed.due = *followed.lastAttempt + RefreshSchedule::cooldown;
        return;
    }
    followed.lastAttempt = now;
    // Copies of a stop source share one state and compare equal, so this one both cancels the
    // fetch and identifies it in applyFetched.
    const std::stop_source task;
    followed.pending = task;
    ReadingSource* source = &m_services.source;
    auto run = [this, source, task, station] {
        RadioReading reading = source->fetchReading(station, task.get_token());
        // Queued to this object's thread, since m_followed has no lock; the run itself does not
        // touch it.
        QMetaObject::invokeMethod(
            this,
            [this, task, station, reading = std::move(reading)] {
                applyFetched(task, station, reading);
            },
            Qt::QueuedConnection);
    };
    if (m_services.runInBackground) {
        m_services.runInBackground(std::move(run));
    } else {
        m_workers.start(std::move(run));
    }
}

void FavouriteWatch::applyFetched(const std::stop_source& task, RadioStation station,
                                  const RadioReading& reading)
{
    const auto found = m_followed.find(station);
    // A station dropped and followed again has a new entry, whose pending source differs from the
    // old fetch's, so a late result cannot settle the newer fetch.
    if (task.stop_requested() || found == m_followed.end() || found->second.pending != task) {
        return;
    }
    Followed& followed = found->second;
    // Cleared before schedule, which passes over entries with a fetch pending. The entry is
    // complete before heard, whose callback may change the favourites and so erase it.
    followed.pending.reset();
    followed.failures = RefreshSchedule::failuresAfter(followed.failures, reading.status);
    followed.due = m_services.now() + RefreshSchedule::loopDelay(followed.failures);
    heard(station, reading);
    schedule();
}

void FavouriteWatch::heard(RadioStation station, const RadioReading& reading)
{
    // These checks come before anything is recorded: an airing first read with notifications off
    // can still be told if they are turned on while it plays. An unset notificationsOn counts as
    // on.
    if (reading.status != RadioStatus::live || !reading.track ||
        (m_services.notificationsOn && !m_services.notificationsOn()) ||
        !matchingFavourite(m_favourites.names(), reading.track->artist)) {
        return;
    }
    const std::string key = airingKey(station, reading);
    if (wasTold(key)) {
        return;
    }
    // Recorded before the callback, so a reading heard again from within it is not told twice.
    told(key);
    if (m_services.aired) {
        m_services.aired(station, reading);
    }
}

std::string FavouriteWatch::airingKey(RadioStation station, const RadioReading& reading) const
{
    // The fifth element stays null without a history or a known start; with one it holds the start
    // in milliseconds, which tells two airings of the same song apart.
    nlohmann::json key{rawValue(station), reading.track->title, reading.track->artist,
                       reading.track->airedAt, nullptr};
    if (m_services.history) {
        if (const std::optional<RadioTime> start =
                m_services.history->airingStart(station, reading)) {
            key[4] =
                std::chrono::duration_cast<std::chrono::milliseconds>(start->time_since_epoch())
                    .count();
        }
    }
    return key.dump();
}

bool FavouriteWatch::wasTold(const std::string& key) const
{
    const nlohmann::json list =
        nlohmann::json::parse(m_services.defaults.text(toldKey).value_or(""), nullptr, false);
    return list.is_array() && std::ranges::find(list, nlohmann::json(key)) != list.end();
}

void FavouriteWatch::told(const std::string& key)
{
    nlohmann::json list =
        nlohmann::json::parse(m_services.defaults.text(toldKey).value_or(""), nullptr, false);
    if (!list.is_array()) {
        list = nlohmann::json::array();
    }
    list.push_back(key);
    // The oldest are at the front: the 51st key pushes out the first.
    if (list.size() > toldLength) {
        list.erase(list.begin(),
                   list.begin() + static_cast<std::ptrdiff_t>(list.size() - toldLength));
    }
    m_services.defaults.setText(toldKey, list.dump());
}
