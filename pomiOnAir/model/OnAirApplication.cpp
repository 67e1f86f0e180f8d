// SPDX-License-Identifier: MIT
#include "OnAirApplication.h"

#include "BootClockTimer.h"
#include "BundleInfo.h"
#include "ClientReadingSource.h"
#include "CoverStore.h"
#include "DesktopApplication.h"
#include "DesktopLinkOpener.h"
#include "DesktopSession.h"
#include "DesktopSurfacePath.h"
#include "InstanceRequest.h"
#include "LaunchArguments.h"
#include "ProgramServices.h"
#include "QtText.h"
#include "SavedState.h"
#include "SessionClient.h"
#include "SessionServer.h"
#include "WidgetCenter.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include <QApplication>

namespace {

constexpr std::chrono::seconds handOverTimeLimit{10};
constexpr std::string_view channelName = "pomiOnAir";
// Far more than any list of links a launch hands over.
constexpr std::size_t maximumRequestBytes = 1024 * 1024;

bool asksToQuit(const LaunchArguments& arguments)
{
    return std::ranges::any_of(arguments.requests, [](const InstanceRequest& request) {
        return request.command == InstanceRequest::Command::quit;
    });
}

std::vector<std::string> argumentsOf(const QStringList& arguments)
{
    std::vector<std::string> texts;
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        texts.push_back(arguments[index].toStdString());
    }
    return texts;
}

std::vector<std::string> encodedRequests(const LaunchArguments& arguments)
{
    std::vector<std::string> lines;
    for (const InstanceRequest& request : handedOverRequests(arguments)) {
        lines.push_back(encodeRequest(request));
    }
    return lines;
}

// Said when the session's runtime folder cannot hold the channel.
constexpr std::string_view noChannelText =
    "後から開いたリンクや起動は、このアプリケーションに届きません。";

// The services with the program's store watched for refused writes.
std::shared_ptr<const RadioServices>
watchedServices(const OpenedServices& opened, const std::shared_ptr<WatchedDefaultsStore>& store)
{
    RadioServices services = *opened.services;
    services.defaults = store;
    return std::make_shared<const RadioServices>(std::move(services));
}

// Refused writes of the store and failed records of the history, reported to the model. Wired
// before anything writes: the model's constructor does not, and its first fetch comes with the
// launch sequence.
void reportFailures(RadioPanels& panels, WatchedDefaultsStore* store, SongHistory* history)
{
    if (store != nullptr) {
        store->setFailureHandler([&panels](const std::string& key) {
            panels.reportNotSaved(savedStateOfKey(key),
                                  "the store did not take the value of " + key);
        });
    }
    if (history != nullptr) {
        history->setRecordFailureHandler([&panels](const std::string& reason) {
            panels.reportNotSaved(SavedState::history, reason);
        });
    }
}

// The running application, once this process holds the channel's lock, or without the channel
// (and so without a lock) when the runtime folder cannot have one: the error says why.
int runPrimary(int& argc, char** argv, const Environment& environment, const OnAirViews& views,
               const std::expected<SessionChannel, std::string>& channel)
{
    if (!hasDesktopSession(environment)) {
        std::cerr << "pomiOnAir: no display to show the application on; start it in a desktop "
                     "session\n";
        return 1;
    }
    // Before the application: the choice sets Qt's platform.
    settleDesktopSurfaces(environment, Logger(std::string(applicationIdentifier), "DesktopSession",
                                              systemLogSink(environment)));
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pomiOnAir"));
    // The desktop entry that registers the pomionair scheme.
    QApplication::setDesktopFileName(QStringLiteral("jp.pomi.pomiOnAir"));
    // The application lives on in the tray when its last window closes; only quitting ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    setUpDesktopApplication(application);

    // Qt has taken its own options out by now; what is left is ours.
    const std::expected<LaunchArguments, std::string> launch =
        parseLaunchArguments(argumentsOf(QCoreApplication::arguments()));
    const std::expected<RadioSettings, std::string> settings =
        RadioSettings::fromEnvironment(environment);
    if (!settings) {
        std::cerr << "pomiOnAir: " << settings.error() << '\n';
        return 2;
    }

    // Without its store the application still shows readings; it forgets them on quit.
    const OpenedServices opened = openProgramServices("pomiOnAir", *settings, environment);
    const auto watchedStore = std::make_shared<WatchedDefaultsStore>(opened.services->defaults);
    const std::shared_ptr<const RadioServices> services = watchedServices(opened, watchedStore);
    DefaultsStore& store = *services->defaults;
    const std::shared_ptr<LogSink> logSink = systemLogSink(environment);
    ClientReadingSource source(services);
    BootClockTimer timer;
    LocalWidgetCenter widgetCenter(environment);
    DesktopLinkOpener linkOpener;

    RadioPanels panels(
        PanelServices{
            .defaults = store,
            .source = source,
            .timer = timer,
            .widgetCenter = widgetCenter,
            .linkOpener = linkOpener,
            .logSink = logSink,
            .settings = *settings,
            .coversDirectory = coversDirectory(environment),
            .runInBackground = nullptr,
            .history = services->history,
        },
        views.panels);
    const std::unique_ptr<QObject> companions =
        views.makeCompanions ? views.makeCompanions(panels) : nullptr;

    // A store that is known from the start not to save (one read only) is told of once, then.
    reportFailures(panels, opened.storeProblem ? nullptr : watchedStore.get(),
                   services->history.get());

    auto server = channel
                      ? SessionServer::listen(
                            *channel, SessionServerLimits{.maximumLineLength = maximumRequestBytes},
                            Logger(std::string(applicationIdentifier), "WindowLifecycle", logSink))
                      : std::unexpected(channel.error());
    if (server) {
        QObject::connect(server->get(), &SessionServer::lineReceived, &panels,
                         [&panels](const QByteArray& line) {
                             const std::optional<InstanceRequest> request =
                                 decodeRequest(std::string_view(
                                     line.constData(), static_cast<std::size_t>(line.size())));
                             if (request) {
                                 performRequest(panels, *request);
                             }
                         });
    }

    panels.finishLaunching();
    // Once the main window is up, so that the notice stands in front of it.
    std::vector<CannotSave> problems;
    if (opened.storeProblem) {
        problems.push_back({SavedStateTexts::noStore, *opened.storeProblem});
    }
    if (opened.historyProblem) {
        problems.push_back({SavedStateTexts::noHistory, *opened.historyProblem});
    }
    if (!server) {
        problems.push_back({noChannelText, server.error()});
    }
    panels.tellCannotSave(problems);
    if (launch) {
        for (const InstanceRequest& request : launch->requests) {
            performRequest(panels, request);
        }
    }
    return QApplication::exec();
}

} // namespace

void performRequest(RadioPanels& panels, const InstanceRequest& request)
{
    switch (request.command) {
    case InstanceRequest::Command::reopen:
    case InstanceRequest::Command::open:
        panels.openMainWindow();
        break;
    case InstanceRequest::Command::links: {
        QStringList links;
        for (const std::string& link : request.links) {
            links.push_back(qText(link));
        }
        panels.handleLinks(links);
        break;
    }
    case InstanceRequest::Command::refresh:
        panels.refresh(true);
        break;
    case InstanceRequest::Command::toggleCard:
        panels.toggleDesktopCard();
        break;
    case InstanceRequest::Command::quit:
        QCoreApplication::quit();
        break;
    }
}

int runOnAir(int& argc, char** argv, const Environment& environment, const OnAirViews& views)
{
    const std::expected<LaunchArguments, std::string> launch =
        parseLaunchArguments(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    if (!launch) {
        std::cerr << CommandLine::usageError(launchCommandLine, launch.error());
        return 2;
    }
    if (launch->help) {
        std::cout << CommandLine::help(launchCommandLine);
        return 0;
    }
    if (launch->version) {
        std::cout << "pomiOnAir " << appVersionText() << '\n';
        return 0;
    }
    std::expected<SessionChannel, std::string> channel = sessionChannel(environment, channelName);
    std::expected<std::optional<SessionLock>, std::string> lock =
        channel ? SessionLock::acquire(*channel) : std::unexpected(channel.error());
    if (lock && !*lock) {
        const std::vector<std::string> lines = encodedRequests(*launch);
        if (std::ranges::any_of(
                lines, [](const std::string& line) { return line.size() > maximumRequestBytes; })) {
            std::cerr << "pomiOnAir: too many links to hand over at once\n";
            return 2;
        }
        const std::expected<void, std::string> handed =
            sendToSession(*channel, lines,
                          std::chrono::duration_cast<std::chrono::milliseconds>(handOverTimeLimit));
        if (handed) {
            return 0;
        }
        // The running one may have ended meanwhile: then this launch takes over.
        lock = SessionLock::acquire(*channel);
        if (lock && !*lock) {
            std::cerr << "pomiOnAir: the running pomiOnAir did not answer: " << handed.error()
                      << '\n';
            return 1;
        }
    }
    // Nothing runs that could be asked to quit.
    if (asksToQuit(*launch)) {
        return 0;
    }
    // Without a runtime folder that can hold the lock, nothing could reach a running instance
    // either: this one runs on its own and says so.
    if (!lock) {
        channel = std::unexpected(lock.error());
    }
    return runPrimary(argc, argv, environment, views, channel);
}
