// SPDX-License-Identifier: MIT
#include "RadioPanels.h"

#include "AtomicFile.h"
#include "CoverStore.h"
#include "LinkOpener.h"
#include "LoopTimer.h"
#include "OnAirSettings.h"
#include "ProgramContract.h"
#include "QtText.h"
#include "RadioMainContent.h"
#include "ReadingSource.h"
#include "RefreshSchedule.h"
#include "WidgetCenter.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// Station changes can come faster than anyone reads them (a flood of links): each station is
// fetched at most this often for them.
constexpr std::chrono::seconds stationFetchSpacing{1};
// A hand-over of more links than this logs the rest in one line, so that a flood of links
// neither floods the system log nor holds the GUI while it is written.
constexpr std::size_t loggedLinksPerCall = 10;
// How long the launch's fetch waits for the main window's first frame at most, should the
// window never be drawn (a window manager that keeps it unmapped).
constexpr std::chrono::seconds firstFrameLimit{1};

} // namespace

RadioPanels::RadioPanels(const PanelServices& services, PanelViews views, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_views(std::move(views))
    , m_station(storedStation())
    // Looked up in the store again rather than taken from m_station: the store alone says
    // which station was restored.
    , m_reading(cachedOrPlaceholder(storedStation()))
    , m_lifecycleLog(std::string(applicationIdentifier), "WindowLifecycle", services.logSink)
    , m_savedStateLog(std::string(applicationIdentifier), "SavedState", services.logSink)
{
    // A cancelled run may still be finishing its network work while the next one starts.
    m_workers.setMaxThreadCount(4);
    m_heldStationFetch.setSingleShot(true);
    connect(&m_heldStationFetch, &QTimer::timeout, this, [this] {
        m_stationFetches[m_station] = m_services.now();
        refresh(false);
    });
}

RadioPanels::~RadioPanels()
{
    if (m_pending) {
        m_pending->request_stop();
    }
    m_workers.waitForDone();
}

RadioReading RadioPanels::displayedReading() const
{
    return RadioMainContent::readingWithCover(m_reading, m_localCover);
}

RadioStation RadioPanels::storedStation() const
{
    return OnAirSettings::selectedStation.read(m_services.defaults);
}

QUrl RadioPanels::stationPageURL() const
{
    return QUrl(qText(m_services.settings.pageURL(m_station)));
}

bool RadioPanels::isCoverEligible() const
{
    return ::isCoverEligible(m_station, m_reading);
}

void RadioPanels::setStation(RadioStation station)
{
    m_station = station;
    Q_EMIT stationChanged();
    Q_EMIT changed();
}

void RadioPanels::setReading(RadioReading reading)
{
    m_reading = std::move(reading);
    Q_EMIT readingChanged();
    Q_EMIT changed();
}

void RadioPanels::setLocalCover(std::optional<Bytes> cover)
{
    m_localCover = std::move(cover);
    Q_EMIT localCoverChanged();
    Q_EMIT changed();
}

void RadioPanels::setShown(bool shown)
{
    m_shown = shown;
    Q_EMIT shownChanged();
    Q_EMIT changed();
}

void RadioPanels::setIsLoading(bool loading)
{
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
    Q_EMIT changed();
}

RadioReading RadioPanels::cachedOrPlaceholder(RadioStation station) const
{
    std::optional<RadioReading> cached = m_services.source.cachedReading(station);
    if (cached) {
        return std::move(*cached);
    }
    return RadioReading::loadingPlaceholder();
}

void RadioPanels::selectStation(RadioStation station)
{
    if (station == m_station) {
        return;
    }
    if (m_pending) {
        // The handle stays until the next refresh replaces it.
        m_pending->request_stop();
    }
    setStation(station);
    OnAirSettings::selectedStation.write(m_services.defaults, station);
    setReading(cachedOrPlaceholder(station));
    loadLocalCover();
    setIsLoading(false);
    m_failures = 0;
    m_lastAttempt.reset();
    fetchSelectedStation();
}

void RadioPanels::fetchSelectedStation()
{
    const RadioTime now = m_services.now();
    const auto last = m_stationFetches.find(m_station);
    // A wall clock set back counts as the spacing passed.
    if (last != m_stationFetches.end() && now >= last->second &&
        now - last->second < stationFetchSpacing) {
        // Started again for every change, so it fetches whichever station is selected last.
        m_heldStationFetch.start(std::chrono::ceil<std::chrono::milliseconds>(
            stationFetchSpacing - (now - last->second)));
        return;
    }
    m_heldStationFetch.stop();
    m_stationFetches[m_station] = now;
    // Both guards are clear now, so this always fetches.
    refresh(false);
}

void RadioPanels::refresh(bool manual)
{
    if (m_isLoading) {
        return;
    }
    const RadioTime now = m_services.now();
    if (!RefreshSchedule::cooldownPassed(m_lastAttempt, now)) {
        return;
    }
    setIsLoading(true);
    m_lastAttempt = now;
    const RadioStation station = m_station;

    // The previous task is let go, not cancelled: a cancellation comes only from a station
    // change.
    const std::stop_source task;
    m_pending = task;
    ReadingSource* source = &m_services.source;
    auto fetch = [this, source, task, station, manual] {
        RadioReading reading = source->fetchReading(station, task.get_token());
        QMetaObject::invokeMethod(
            this,
            [this, task, station, manual, reading = std::move(reading)] {
                applyFetched(task, station, reading, manual);
            },
            Qt::QueuedConnection);
    };
    runInBackground(std::move(fetch));
}

void RadioPanels::runInBackground(std::function<void()> job)
{
    m_launchGate.run(std::move(job));
}

void RadioPanels::startInBackground(std::function<void()> job)
{
    if (m_services.runInBackground) {
        m_services.runInBackground(std::move(job));
    } else {
        m_workers.start(std::move(job));
    }
}

void RadioPanels::applyFetched(const std::stop_source& task, RadioStation station,
                               RadioReading reading, bool manual)
{
    // A cancelled or outdated run leaves isLoading alone: the station change that made it so
    // has started the run whose completion clears it.
    if (task.stop_requested() || station != m_station) {
        return;
    }
    const RadioStatus status = reading.status;
    setReading(std::move(reading));
    loadLocalCover();
    m_failures = RefreshSchedule::failuresAfter(m_failures, status);
    setIsLoading(false);
    if (manual) {
        reloadWidget();
    }
}

void RadioPanels::startRefreshing()
{
    if (m_repeating) {
        return;
    }
    refresh(false);
    m_repeating = true;
    scheduleLoop();
}

void RadioPanels::startRefreshingLater()
{
    QMetaObject::invokeMethod(this, &RadioPanels::startRefreshing, Qt::QueuedConnection);
}

// The delay is taken right after the loop's refresh started, so that fetch's own outcome only
// counts one round later. The timer belongs to the model's owner and dies with it, so the loop
// cannot outlive the model.
void RadioPanels::scheduleLoop()
{
    m_services.timer.start(RefreshSchedule::loopDelay(m_failures), [this] {
        refresh(false);
        scheduleLoop();
    });
}

void RadioPanels::reloadWidget()
{
    m_services.widgetCenter.reloadTimelines(std::string(nowPlayingWidgetKind));
}

void RadioPanels::finishLaunching()
{
    // A cover write cut short by the end of an earlier run left its temporary file; this is the
    // one running instance, so no write of its own is under way yet.
    removeLeftoverTemporaryFiles(m_services.coversDirectory);
    loadLocalCover();
    m_launchGate.hold();
    startRefreshing();
    openMainWindow();
    reloadWidgetIfRebuilt();
    m_launchGate.releaseAfterFirstFrame(m_mainWindow.get(), firstFrameLimit);
}

void RadioPanels::openMainWindow()
{
    if (!m_mainWindow) {
        if (!m_views.makeMainWindow) {
            return;
        }
        m_mainWindow = m_views.makeMainWindow(*this);
        m_lifecycleLog.log("Created the single main window");
    }
    QWidget* window = m_mainWindow.get();
    if (window->isMinimized()) {
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void RadioPanels::handleLinks(const QStringList& urls)
{
    std::vector<RadioStation> handled;
    for (const QString& url : urls) {
        if (const std::optional<RadioStation> station = stationFromLink(url.toStdString())) {
            handled.push_back(*station);
        }
    }
    if (handled.empty()) {
        return;
    }
    selectStation(handled.back());
    openMainWindow();
    const std::size_t logged = std::min(handled.size(), loggedLinksPerCall);
    for (std::size_t index = 0; index < logged; ++index) {
        m_lifecycleLog.log("Widget link handled for " + std::string(rawValue(handled[index])));
    }
    if (handled.size() > logged) {
        m_lifecycleLog.log("Widget links handled: " + std::to_string(handled.size() - logged) +
                           " more, the last for " + std::string(rawValue(m_station)));
    }
}

void RadioPanels::reloadWidgetIfRebuilt()
{
    const std::string build = m_services.bundle.buildNumber.value_or("");
    if (build.empty()) {
        return;
    }
    if (OnAirSettings::widgetBuildRefresh.read(m_services.defaults) == build) {
        return;
    }
    OnAirSettings::widgetBuildRefresh.write(m_services.defaults, build);
    reloadWidget();
}

void RadioPanels::toggleDesktopCard()
{
    if (m_shown) {
        if (m_panel) {
            m_panel->hide();
        }
        setShown(false);
        return;
    }
    if (!m_panel) {
        if (!m_views.makeDesktopPanel) {
            return;
        }
        m_panel = m_views.makeDesktopPanel(*this);
    }
    m_panel->show();
    setShown(true);
}

void RadioPanels::loadLocalCover()
{
    if (!isCoverEligible()) {
        setLocalCover(std::nullopt);
        return;
    }
    setLocalCover(readCover(*m_reading.track, m_services.coversDirectory));
}

void RadioPanels::chooseCover()
{
    if (!isCoverEligible() || !m_mainWindow || !m_views.pickImage) {
        return;
    }
    // The picked image belongs to the song shown now, even if another arrives meanwhile. The
    // picker is the main window's, which the model outlives.
    const RadioTrack track = *m_reading.track;
    m_views.pickImage(*m_mainWindow, qText(coverPickerTitle(track)),
                      [this, track](const QString& file) { storeChosenCover(file, track); });
}

void RadioPanels::storeChosenCover(const QString& file, const RadioTrack& track)
{
    if (file.isEmpty()) {
        return;
    }
    // A camera's photo takes a second or more to decode: the windows keep drawing meanwhile.
    const std::filesystem::path path(file.toStdU16String());
    const std::filesystem::path covers = m_services.coversDirectory;
    runInBackground([this, path, covers, track] {
        const bool stored = storeCover(path, track, covers).has_value();
        QMetaObject::invokeMethod(
            this, [this, stored, track] { finishStoringCover(stored, track); },
            Qt::QueuedConnection);
    });
}

void RadioPanels::finishStoringCover(bool stored, const RadioTrack& track)
{
    if (!stored) {
        showAlert(CoverTexts::storeFailed);
        return;
    }
    // Another song may be on by now; its cover, if any, was published when it arrived.
    if (isCoverEligible() && coverFileName(*m_reading.track) == coverFileName(track)) {
        loadLocalCover();
    }
}

void RadioPanels::removeCover()
{
    if (!isCoverEligible()) {
        return;
    }
    if (!deleteCover(*m_reading.track, m_services.coversDirectory)) {
        showAlert(CoverTexts::removeFailed);
        return;
    }
    loadLocalCover();
}

void RadioPanels::showAlert(std::string_view text)
{
    if (!m_mainWindow || !m_views.showAlert) {
        return;
    }
    m_views.showAlert(*m_mainWindow, qText(text));
}

void RadioPanels::openStationPage()
{
    m_services.linkOpener.open(stationPageURL());
}

void RadioPanels::reportNotSaved(SavedState state, const std::string& detail)
{
    // Writes come from the GUI thread and from the pipeline's workers alike.
    QMetaObject::invokeMethod(
        this,
        [this, state, detail] {
            if (!m_toldNotSaved.insert(state).second) {
                return;
            }
            const std::string text(notSavedText(state));
            m_savedStateLog.log(text + (detail.empty() ? "" : ": " + detail));
            showNotice(text, detail);
        },
        Qt::QueuedConnection);
}

void RadioPanels::tellCannotSave(const std::vector<CannotSave>& problems)
{
    if (problems.empty()) {
        return;
    }
    // One notice for them all: several follow from one cause (a home folder that is read-only).
    std::string texts;
    std::string details;
    for (const CannotSave& problem : problems) {
        m_savedStateLog.log(std::string(problem.text) + ": " + problem.detail);
        texts += (texts.empty() ? "" : "\n") + std::string(problem.text);
        details += (details.empty() ? "" : "\n") + problem.detail;
    }
    showNotice(texts, details);
}

void RadioPanels::showNotice(std::string_view text, const std::string& detail)
{
    if (m_views.showNotice) {
        m_views.showNotice(m_mainWindow.get(), qText(text), qText(detail));
    }
}
