// SPDX-License-Identifier: MIT
#pragma once

#include "BundleInfo.h"
#include "Bytes.h"
#include "DefaultsStore.h"
#include "FirstFrameGate.h"
#include "Logger.h"
#include "RadioReading.h"
#include "RadioSettings.h"
#include "RadioStation.h"
#include "SavedState.h"
#include "SongHistory.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <vector>

#include <QObject>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QWidget>

class LinkOpener;
class LoopTimer;
class ReadingSource;
class WidgetCenter;

// What the model reaches outside itself, passed in so that tests replace each part. Every
// reference must outlive the model.
struct PanelServices {
    // The application's own store: the selected station (and, through the source, the cache).
    DefaultsStore& defaults;
    ReadingSource& source;
    LoopTimer& timer;
    WidgetCenter& widgetCenter;
    LinkOpener& linkOpener;
    // The wall clock of the refresh cooldown.
    std::function<RadioTime()> now = [] { return std::chrono::system_clock::now(); };
    std::shared_ptr<LogSink> logSink;
    BundleInfo bundle = buildBundleInfo();
    RadioSettings settings = RadioSettings::builtIn();
    // Where registered covers live (coversDirectory() in the application).
    std::filesystem::path coversDirectory;
    // Runs a fetch away from the GUI thread; empty: the model's own worker threads. Tests pass
    // a queue they run by hand.
    std::function<void(std::function<void()>)> runInBackground;
    // The song history that the readings feed, for the views that list it; none without one.
    std::shared_ptr<SongHistory> history = nullptr;
};

class RadioPanels;

// A part of the saved state that this run cannot keep: the user's line and the system's reason.
struct CannotSave {
    std::string_view text;
    std::string detail;
};

// The windows the model owns but does not draw; the program supplies them. Each is built once,
// on first use, and kept for the life of the model.
struct PanelViews {
    // The main window around the main view, with its title, object name, fixed size and place
    // on screen. Built by the first openMainWindow().
    std::function<std::unique_ptr<QWidget>(RadioPanels&)> makeMainWindow;
    // The desktop card panel, drag strip included, placed where the card belongs. Built by the
    // first toggleDesktopCard(); shown and hidden as a whole.
    std::function<std::unique_ptr<QWidget>(RadioPanels&)> makeDesktopPanel;
    // The cover picker, window-modal on the main window and titled `title`: `picked` receives
    // the chosen image file; a cancelled picker calls nothing.
    std::function<void(QWidget& window, const QString& title,
                       std::function<void(const QString&)> picked)>
        pickImage;
    // A failure told to the user, window-modal on the main window.
    std::function<void(QWidget& window, const QString& text)> showAlert;
    // Tells the user what the application could not do for them (a setting not saved): the
    // line, and the system's reason for a closer look. On the main window when there is one
    // (else null); it does not wait for an answer.
    std::function<void(QWidget* mainWindow, const QString& text, const QString& detail)>
        showNotice = nullptr;
};

// The application's one model: the selected station and what it shows, the refresh machinery
// (one fetch at a time, a cooldown between starts, a loop that backs off while readings fail),
// the single main window, the desktop card, links and registered covers. Lives on the GUI
// thread; only the reading pipeline leaves it, and its result comes back before any field
// changes.
//
// Each published field has a change signal emitted on every assignment, an equal value too,
// once the field holds the new value; changed() follows each of them.
class RadioPanels : public QObject {
    Q_OBJECT

public:
    // Restores the station and shows its cached reading; touches neither network nor files.
    RadioPanels(const PanelServices& services, PanelViews views, QObject* parent = nullptr);
    ~RadioPanels() override;

    RadioPanels(const RadioPanels&) = delete;
    RadioPanels& operator=(const RadioPanels&) = delete;

    // Published fields.
    RadioStation station() const { return m_station; }

    const RadioReading& reading() const { return m_reading; }

    // The registered cover of the current song, as read from disk.
    const std::optional<Bytes>& localCover() const { return m_localCover; }

    // The desktop card is on screen.
    bool shown() const { return m_shown; }

    // A refresh is in flight.
    bool isLoading() const { return m_isLoading; }

    // The reading as the cards draw it: a registered cover wins over the downloaded artwork.
    RadioReading displayedReading() const;

    // Neither published nor persisted; for the views' help and for tests.
    std::optional<RadioTime> lastAttempt() const { return m_lastAttempt; }

    std::int64_t failures() const { return m_failures; }

    bool isRepeating() const { return m_repeating; }

    QWidget* mainWindow() const { return m_mainWindow.get(); }

    QWidget* desktopPanel() const { return m_panel.get(); }

    // The application's store, where the desktop card keeps its place.
    DefaultsStore& defaults() const { return m_services.defaults; }

    const std::shared_ptr<SongHistory>& history() const { return m_services.history; }

    // Where the readings come from, for what reads other stations beside the model.
    ReadingSource& readingSource() const { return m_services.source; }

    // The station stored under "selected-radio-station", J-WAVE unless it is exactly a raw value.
    RadioStation storedStation() const;
    // The station's official page, the one the pipeline reads.
    QUrl stationPageURL() const;
    // Whether the current reading may carry a registered cover (the cover menu exists).
    bool isCoverEligible() const;

public Q_SLOTS:
    // Switches to the station: drops the fetch in flight, shows the station's cached reading at
    // once, stores the choice and fetches, cooldown or not, though never a station more than once
    // a second: a change within that second fetches at its end. The selected station does
    // nothing.
    void selectStation(RadioStation station);
    // Starts a fetch unless one is in flight or the last start is less than the cooldown ago.
    // A manual refresh asks the widget to reload once its reading is applied.
    void refresh(bool manual);
    // The first call refreshes and starts the repeating loop; later calls do nothing.
    void startRefreshing();
    // startRefreshing() from the event loop, for views that come on screen.
    void startRefreshingLater();

    // The launch sequence: what an interrupted cover write left removed, registered cover,
    // refreshing, main window, widget reload. The first fetch's work waits for the main
    // window's first frame; the views see it loading from the start.
    void finishLaunching();
    // Builds the main window on the first call, then shows it, restored and in front.
    void openMainWindow();
    // Follows each pomionair://station/<station> link in order; others are skipped silently. Only
    // the last link's station is switched to and fetched: the ones before it would never be
    // drawn.
    void handleLinks(const QStringList& urls);
    // Asks the widget to reload at the first launch of each build.
    void reloadWidgetIfRebuilt();

    // Shows the desktop card, building it on first use, or hides it.
    void toggleDesktopCard();

    // Publishes the registered cover of the current song, or none.
    void loadLocalCover();
    // Lets the user pick an image for the current song (a window-modal picker on the main
    // window); the picture is decoded away from the GUI thread, and shown if that song is
    // still on when it is stored. A failure ends in an alert there.
    void chooseCover();
    // Removes the current song's cover; a failure ends in an alert on the main window.
    void removeCover();

    void openStationPage();

    // A part of the saved state could not be written: logged, and told to the user the first
    // time in this run. Callable from any thread; the readings are not touched.
    void reportNotSaved(SavedState state, const std::string& detail);
    // What cannot be kept at all this run (a store or the history that did not open): each
    // logged, all told in one notice.
    void tellCannotSave(const std::vector<CannotSave>& problems);

Q_SIGNALS:
    void stationChanged();
    void readingChanged();
    void localCoverChanged();
    void shownChanged();
    void isLoadingChanged();
    // After any published field's own signal.
    void changed();

private:
    void setStation(RadioStation station);
    void setReading(RadioReading reading);
    void setLocalCover(std::optional<Bytes> cover);
    void setShown(bool shown);
    void setIsLoading(bool loading);

    RadioReading cachedOrPlaceholder(RadioStation station) const;
    void applyFetched(const std::stop_source& task, RadioStation station, RadioReading reading,
                      bool manual);
    void scheduleLoop();
    void fetchSelectedStation();
    void reloadWidget();
    void runInBackground(std::function<void()> job);
    void startInBackground(std::function<void()> job);
    void storeChosenCover(const QString& file, const RadioTrack& track);
    void finishStoringCover(bool stored, const RadioTrack& track);
    void showAlert(std::string_view text);
    void showNotice(std::string_view text, const std::string& detail);

    PanelServices m_services;
    PanelViews m_views;

    RadioStation m_station;
    RadioReading m_reading;
    std::optional<Bytes> m_localCover;
    // The refresh task most recently started; a stop request cancels it.
    std::optional<std::stop_source> m_pending;
    bool m_shown = false;
    bool m_isLoading = false;
    std::unique_ptr<QWidget> m_mainWindow;
    Logger m_lifecycleLog;
    Logger m_savedStateLog;
    std::set<SavedState> m_toldNotSaved;
    std::unique_ptr<QWidget> m_panel;
    bool m_repeating = false;
    std::optional<RadioTime> m_lastAttempt;
    std::int64_t m_failures = 0;
    // When each station was last fetched for a station change, and the fetch held back until a
    // second has passed since.
    std::map<RadioStation, RadioTime> m_stationFetches;
    QTimer m_heldStationFetch;
    FirstFrameGate m_launchGate{
        [this](FirstFrameGate::Job job) { startInBackground(std::move(job)); }};

    // The pipeline's runs. Declared last so that it is torn down first, waiting for any run
    // still under way (each is asked to stop first).
    QThreadPool m_workers;
};
