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

// The running application, once this process holds the channel's lock.
int runPrimary(int& argc, char** argv, const Environment& environment, const OnAirViews& views,
               const SessionChannel& channel)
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
    const std::shared_ptr<const RadioServices> services =
        programServices("pomiOnAir", *settings, environment, std::cerr);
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

    auto server = SessionServer::listen(
        channel, SessionServerLimits{.maximumLineLength = maximumRequestBytes},
        Logger(std::string(applicationIdentifier), "WindowLifecycle", logSink));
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
    } else {
        std::cerr << "pomiOnAir: " << server.error() << "; later launches cannot reach this one\n";
    }

    panels.finishLaunching();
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
    const std::expected<SessionChannel, std::string> channel =
        sessionChannel(environment, channelName);
    if (!channel) {
        std::cerr << "pomiOnAir: " << channel.error() << '\n';
        return 1;
    }
    std::expected<std::optional<SessionLock>, std::string> lock = SessionLock::acquire(*channel);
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
    if (!lock) {
        std::cerr << "pomiOnAir: " << lock.error() << '\n';
        return 1;
    }
    // Nothing runs that could be asked to quit.
    if (asksToQuit(*launch)) {
        return 0;
    }
    return runPrimary(argc, argv, environment, views, *channel);
}
