// SPDX-License-Identifier: MIT
#pragma once

#include "DefaultsStore.h"
#include "FavouriteArtistStore.h"
#include "RadioReading.h"
#include "RadioStation.h"
#include "SongHistory.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>

#include <QObject>
#include <QThreadPool>

class LoopTimer;
class RadioPanels;
class ReadingSource;

// What the watch reaches outside itself; every reference must outlive it.
struct FavouriteWatchServices {
    ReadingSource& source;
    // The watch's own timer, apart from the model's loop.
    LoopTimer& timer;
    // The application's store: the favourites and the airings already told.
    DefaultsStore& defaults;
    std::function<RadioTime()> now = [] { return std::chrono::system_clock::now(); };
    // Runs a fetch away from the GUI thread; empty: the watch's own worker threads.
    std::function<void(std::function<void()>)> runInBackground;
    // Where an airing's identity comes from; none: the song alone, as far back as remembered.
    std::shared_ptr<SongHistory> history;
    // Whether the user wants notifications now.
    std::function<bool()> notificationsOn;
    // Called once per airing of a favourite artist's song, with the live reading that showed it.
    std::function<void(RadioStation, const RadioReading&)> aired;
};

// Favourite-artist alerts across all three stations. While the user has favourites, the stations
// other than the selected one are read too, each on the loop and back-off of the selected
// station's (one fetch per station at a time, starts at least the cooldown apart, 90 s doubled
// per failed reading); the selected station's readings are the model's own, never fetched twice.
// Every live reading of any station whose artist is a favourite is told once per airing, also
// across restarts; last known, demo and loading readings never are, nor anything while
// notifications are off.
class FavouriteWatch : public QObject {
    Q_OBJECT

public:
    // Remembers the last airings told, so that a restart does not tell them again.
    static constexpr std::string_view toldKey = "favourite-airings-told.v1";
    static constexpr std::size_t toldLength = 50;

    FavouriteWatch(RadioPanels& panels, FavouriteWatchServices services, QObject* parent = nullptr);
    ~FavouriteWatch() override;

    FavouriteWatch(const FavouriteWatch&) = delete;
    FavouriteWatch& operator=(const FavouriteWatch&) = delete;

    FavouriteArtistStore& favourites() { return m_favourites; }

    // Adds or removes a favourite; the other stations are followed while any is listed.
    bool addFavourite(std::string_view artist);
    bool removeFavourite(std::string_view artist);

    // The stations read apart from the selected one, now.
    bool isFollowing(RadioStation station) const;

private:
    struct Followed {
        std::int64_t failures = 0;
        std::optional<RadioTime> lastAttempt;
        RadioTime due;
        // The fetch in flight; a stop request lets its result go unheard.
        std::optional<std::stop_source> pending;
    };

    void follow();
    void schedule();
    void fetchDue();
    void fetch(RadioStation station, Followed& followed);
    void applyFetched(const std::stop_source& task, RadioStation station,
                      const RadioReading& reading);
    void heard(RadioStation station, const RadioReading& reading);
    std::string airingKey(RadioStation station, const RadioReading& reading) const;
    bool wasTold(const std::string& key) const;
    void told(const std::string& key);

    RadioPanels& m_panels;
    FavouriteWatchServices m_services;
    FavouriteArtistStore m_favourites;
    // The model's station as last seen, to tell which one it has just let go.
    RadioStation m_selected;
    std::map<RadioStation, Followed> m_followed;
    // Counts timer starts, so that a timer that fires after a newer start does nothing.
    std::uint64_t m_timerGeneration = 0;

    // The fetches' runs. Last, so that it is torn down first, waiting for any run still under
    // way.
    QThreadPool m_workers;
};
