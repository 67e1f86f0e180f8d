// SPDX-License-Identifier: MIT
#include "OnAirApplication.h"
#include "PanelsHarness.h"
#include "RadioPanels.h"
#include "WaitUntil.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

using testing::ElementsAre;

namespace {

// Drives a RadioPanels model through launch, windows, station links, widget reloads and the
// requests of a later launch, and checks what it leaves behind. Each test builds its PanelsHarness
// before the model, so the model is destroyed first and never outlives the services it was made
// with. Input goes in through calls on the model; results are read back from the model, the
// harness's log, store and widget list, and the factory's counters. A started fetch stays queued
// until finishFetches() runs it, which lets a test look at the model in between. Table tests make
// a new harness for each row, so no state passes from row to row.
const std::string widgetKind = "pomiRadio.NowPlaying";
// Store key of the build number for which the widget was last reloaded. The tests write it to fake
// an earlier launch and read it back after the check.
constexpr std::string_view buildKey = "last-widget-build-refresh";

// Counts the windows the model asks for; each is a plain widget standing in for the real one.
struct WindowFactory {
    // Counts calls of the maker, not windows still alive, so building a second window shows as 2
    // even if the first is gone.
    int mainWindows = 0;
    int desktopPanels = 0;

    // The callbacks capture this, so the factory must stay alive and at the same address while a
    // model can still call them. Declaring it before the model, as the tests do, gives that order.
    PanelViews views()
    {
        return PanelViews{
            .makeMainWindow =
                [this](RadioPanels&) {
                    ++mainWindows;
                    return std::make_unique<QWidget>();
                },
            .makeDesktopPanel =
                [this](RadioPanels&) {
                    ++desktopPanels;
                    return std::make_unique<QWidget>();
                },
            .pickImage = {},
            .showAlert = {},
        };
    }
};

// Returns the whole log without filtering by category, so an unexpected line from anywhere fails
// an exact comparison.
std::vector<LogLine> lifecycleLines(const MemoryLogSink& sink)
{
    return sink.lines();
}

} // namespace

// All the callbacks append to one shared list, so the list's order is the order of the launch
// steps. The signals are connected after construction and before finishLaunching(), which keeps
// anything the constructor does out of the list.
TEST(RadioPanelsLifecycle, LaunchRunsItsStepsInOrder)
{
    PanelsHarness harness;
    // Nothing is stored yet, so build 7 counts as new and the launch reloads the widget. Without a
    // build number the fourth step would not come.
    harness.bundle.buildNumber = "7";
    std::vector<std::string> steps;
    PanelViews views{.makeMainWindow =
                         [&](RadioPanels&) {
                             steps.push_back("main window");
                             return std::make_unique<QWidget>();
                         },
                     .makeDesktopPanel = nullptr,
                     .pickImage = {},
                     .showAlert = {}};
    const auto panels = harness.make(views);
    QObject::connect(panels.get(), &RadioPanels::localCoverChanged,
                     [&] { steps.push_back("cover"); });
    QObject::connect(panels.get(), &RadioPanels::isLoadingChanged, [&] {
        // The signal is also raised when loading is set to false; only the true case marks the
        // start of a fetch.
        if (panels->isLoading()) {
            steps.push_back("fetch");
        }
    });

    harness.widgets.onReload = [&] { steps.push_back("widget reload"); };

    panels->finishLaunching();

    EXPECT_THAT(steps, ElementsAre("cover", "fetch", "main window", "widget reload"));
    EXPECT_TRUE(panels->isRepeating());
    EXPECT_TRUE(panels->mainWindow()->isVisible());
}

// Checks that launch shows the loading state at once but holds the fetch back until the main
// window has been drawn, there is no window to wait for, or the time limit has passed.
TEST(RadioPanelsLifecycle, TheLaunchFetchWorksOnceTheMainWindowIsDrawn)
{
    const struct {
        const char* name;
        bool mainWindow;
        // A window that is never drawn (one the window manager keeps unmapped) holds the fetch
        // for a second at most.
        bool hiddenAtOnce;
    } rows[] = {
        {"main window", true, false},
        {"no main window", false, false},
        {"main window never drawn", true, true},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PanelsHarness harness;
        WindowFactory factory;
        PanelViews views = factory.views();
        if (!row.mainWindow) {
            // Without a maker there is no first frame, so the fetch has to start without waiting
            // for one.
            views.makeMainWindow = nullptr;
        }
        const auto panels = harness.make(views);

        panels->finishLaunching();
        if (row.hiddenAtOnce) {
            // Hiding it before the event loop has run keeps the window from being exposed, so only
            // the time limit can release the fetch.
            panels->mainWindow()->hide();
        }

        // The views show it loading from their first frame on; its work waits for that frame.
        EXPECT_TRUE(panels->isLoading());
        EXPECT_EQ(harness.fetchCount(), 0U);
        if (row.mainWindow && !row.hiddenAtOnce) {
            // Runs the event loop until the window is exposed. The other rows skip this because
            // they have no window or one that stays hidden, and the wait would fail.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(panels->mainWindow()));
        }
        EXPECT_TRUE(waitUntil([&] { return harness.fetchCount() == 1U; }));
        harness.finishFetches();
        EXPECT_FALSE(panels->isLoading());
        // The frame and the time limit can both release the fetch; exactly one call shows that
        // they do not each start one.
        EXPECT_EQ(harness.source.calls().size(), 1U);
    }
}

// Reopens the window after a close and again after minimising it. The same pointer, a maker count
// of 1 and a single log line together show that it is reused.
TEST(RadioPanelsLifecycle, MainWindowIsCreatedAndLoggedOnce)
{
    PanelsHarness harness;
    WindowFactory factory;
    const auto panels = harness.make(factory.views());

    panels->openMainWindow();
    QWidget* window = panels->mainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());

    // close() only hides a plain QWidget, which does not delete itself on close by default, so the
    // pointer can still be used below.
    window->close();
    EXPECT_EQ(panels->mainWindow(), window);
    EXPECT_FALSE(window->isVisible());
    panels->openMainWindow();
    // Qt counts a minimised window as visible, so reopening must also clear the minimised state;
    // isVisible() alone would not notice if it did not.
    window->showMinimized();
    panels->openMainWindow();

    EXPECT_EQ(panels->mainWindow(), window);
    EXPECT_EQ(factory.mainWindows, 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_THAT(lifecycleLines(*harness.log),
                ElementsAre(LogLine{"jp.pomi.pomiOnAir", "WindowLifecycle",
                                    "Created the single main window"}));
}

// Each row hands over a list of links and compares the final station, the log and the window. The
// store is empty, so the model starts on jWave, and rows without a valid link must stay there.
TEST(RadioPanelsLifecycle, LinksSwitchStationOpenTheWindowAndLog)
{
    const struct {
        const char* name;
        QStringList links;
        RadioStation station;
        // Expected messages in order. An empty list also stands for a row in which no window may
        // be made.
        std::vector<std::string> logged;
    } rows[] = {
        {"one link",
         {"pomionair://station/interFM"},
         RadioStation::interFM,
         {"Created the single main window", "Widget link handled for interFM"}},
        {"two links in one call, in order",
         {"pomionair://station/interFM", "pomionair://station/tokyoFM"},
         RadioStation::tokyoFM,
         {"Created the single main window", "Widget link handled for interFM",
          "Widget link handled for tokyoFM"}},
        {"the selected station still opens and logs",
         {"pomionair://station/jWave"},
         RadioStation::jWave,
         {"Created the single main window", "Widget link handled for jWave"}},
        {"bad links are skipped, the rest followed",
         {"pomionair://station/tokyofm", "https://station/interFM", "pomionair://station/interFM",
          "pomionair://stations/jWave"},
         RadioStation::interFM,
         {"Created the single main window", "Widget link handled for interFM"}},
        {"nothing valid",
         {"pomionair://station", "POMIONAIR://station/interFM"},
         RadioStation::jWave,
         {}},
        {"no links", {}, RadioStation::jWave, {}},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PanelsHarness harness;
        WindowFactory factory;
        const auto panels = harness.make(factory.views());

        panels->handleLinks(row.links);

        EXPECT_EQ(panels->station(), row.station);
        EXPECT_EQ(harness.log->messages(), row.logged);
        for (const LogLine& line : harness.log->lines()) {
            EXPECT_EQ(line.subsystem, "jp.pomi.pomiOnAir");
            EXPECT_EQ(line.category, "WindowLifecycle");
        }
        // One window however many links were followed, and none when all were refused: two valid
        // links log three messages but still make one window.
        EXPECT_EQ(factory.mainWindows, row.logged.empty() ? 0 : 1);
        // The null check comes first because rows without a valid link leave no window to ask.
        EXPECT_EQ(panels->mainWindow() != nullptr && panels->mainWindow()->isVisible(),
                  !row.logged.empty());
    }
}

// A flood of links, in one hand-over or in many: the last one decides, each station is fetched
// at most once a second, and the log does not grow with the flood.
TEST(RadioPanelsLifecycle, AFloodOfLinksFetchesEachStationAtMostOnceASecond)
{
    PanelsHarness harness;
    WindowFactory factory;
    const auto panels = harness.make(factory.views());
    const QString interFM = QStringLiteral("pomionair://station/interFM");
    const QString tokyoFM = QStringLiteral("pomionair://station/tokyoFM");

    QStringList links;
    // Makes 24,000 links in one list, alternating between the stations and ending on tokyoFM.
    for (int index = 0; index < 12'000; ++index) {
        links << interFM << tokyoFM;
    }
    panels->handleLinks(links);
    EXPECT_EQ(panels->station(), RadioStation::tokyoFM);
    // The station changes thousands of times within this call, yet only one fetch is started for
    // the whole hand-over.
    EXPECT_EQ(harness.fetchCount(), 1U);
    EXPECT_EQ(factory.mainWindows, 1);
    const std::vector<std::string> messages = harness.log->messages();
    // One line for the window, ten for the first ten links and one summary: 24,000 - 10 = 23,990
    // more. The tenth link is tokyoFM because even positions hold that station.
    ASSERT_EQ(messages.size(), 12U);
    EXPECT_EQ(messages[1], "Widget link handled for interFM");
    EXPECT_EQ(messages[10], "Widget link handled for tokyoFM");
    EXPECT_EQ(messages[11], "Widget links handled: 23990 more, the last for tokyoFM");

    // Hand-overs of one link each, faster than a second: InterFM is fetched once at once, and
    // the changes after it merge into one fetch of the last station at the second's end.
    for (int index = 0; index < 500; ++index) {
        // Index 0 sends interFM and index 499 sends tokyoFM, so the extra interFM link after the
        // loop is one more real change and decides the final station.
        panels->handleLinks({index % 2 == 0 ? interFM : tokyoFM});
    }
    panels->handleLinks({interFM});
    EXPECT_EQ(harness.fetchCount(), 2U);
    // Waits in real time, up to 5 seconds, with the event loop running, because the merged fetch
    // starts later. The test does not advance the virtual clock for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return harness.fetchCount() == 3U; }, 5000));
    harness.finishFetches();
    const auto calls = harness.source.calls();
    EXPECT_EQ(calls.back().station, RadioStation::interFM);
    // The last call must be the merged fetch still in force, not one cancelled by a later change.
    EXPECT_FALSE(calls.back().stopRequested);
    EXPECT_EQ(panels->reading(), ScriptedSource::live(RadioStation::interFM));

    // A second later a change fetches at once again.
    harness.clock.advance(std::chrono::seconds(1));
    panels->handleLinks({tokyoFM});
    EXPECT_EQ(harness.fetchCount(), 4U);
}

// Each row is one launch with a stored and a current build number. The widget reloads when both
// the current number is usable and its text differs from the stored one, and the new text is then
// stored.
TEST(RadioPanelsLifecycle, WidgetReloadAtLaunchOncePerBuild)
{
    const struct {
        const char* name;
        std::optional<std::string> stored;
        std::optional<std::string> build;
        // Without a usable current number the stored text stays as it was: "7" remains "7", and an
        // absent key remains absent.
        std::optional<std::string> storedAfter;
        std::size_t reloads;
    } rows[] = {
        {"first launch of a fresh installation", std::nullopt, "7", "7", 1},
        {"a second launch of the same build", "7", "7", "7", 0},
        {"a downgrade", "7", "6", "6", 1},
        {"compared as text, not as a number", "7", "07", "07", 1},
        {"no build number", std::nullopt, std::nullopt, std::nullopt, 0},
        {"no build number keeps what is stored", "7", std::nullopt, "7", 0},
        {"an empty build number", std::nullopt, "", std::nullopt, 0},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PanelsHarness harness;
        harness.bundle.buildNumber = row.build;
        // The key is written only when the row has a value, so std::nullopt means a store without
        // the key rather than one with empty text.
        if (row.stored) {
            harness.store.setText(buildKey, *row.stored);
        }
        const auto panels = harness.make();

        panels->reloadWidgetIfRebuilt();

        EXPECT_EQ(harness.store.text(buildKey), row.storedAfter);
        // The parentheses build a list of that many copies of the kind, so 0 reloads compares with
        // an empty list and also checks which widget was reloaded.
        EXPECT_EQ(harness.widgets.kinds, std::vector<std::string>(row.reloads, widgetKind));
    }
}

// The stored build equals the current one, so a build comparison would ask for no reload; both
// reloads must come from refresh(true).
TEST(RadioPanelsLifecycle, ManualRefreshReloadsTheWidgetWhateverTheBuild)
{
    PanelsHarness harness;
    harness.bundle.buildNumber = "7";
    harness.store.setText(buildKey, "7");
    const auto panels = harness.make();
    for (int round = 0; round < 2; ++round) {
        panels->refresh(true);
        // The reload follows the applied reading, so the fetch has to finish first. The 15 seconds
        // added next let the second round past the refresh cooldown.
        harness.finishFetches();
        harness.clock.advance(std::chrono::seconds(15));
    }
    EXPECT_EQ(harness.widgets.kinds, std::vector<std::string>(2, widgetKind));
}

// Toggles on, off and on again. The second showing must give the same widget, with the maker
// called once, and each toggle must raise shownChanged once, hence 3.
TEST(RadioPanelsLifecycle, DesktopCardIsBuiltOnceAndToggled)
{
    PanelsHarness harness;
    WindowFactory factory;
    const auto panels = harness.make(factory.views());
    QSignalSpy shownChanged(panels.get(), &RadioPanels::shownChanged);

    panels->toggleDesktopCard();
    QWidget* card = panels->desktopPanel();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(panels->shown());
    EXPECT_TRUE(card->isVisible());

    panels->toggleDesktopCard();
    EXPECT_FALSE(panels->shown());
    EXPECT_FALSE(card->isVisible());

    panels->toggleDesktopCard();
    EXPECT_TRUE(panels->shown());
    EXPECT_EQ(panels->desktopPanel(), card);
    EXPECT_EQ(factory.desktopPanels, 1);
    EXPECT_EQ(shownChanged.count(), 3);
}

TEST(RadioPanelsLifecycle, StationPageOpensThroughTheOpener)
{
    PanelsHarness harness;
    const auto panels = harness.make();
    // Leaves the default station first, so a page opened for the default instead of the selected
    // station would fail the comparison.
    panels->selectStation(RadioStation::interFM);
    panels->openStationPage();
    ASSERT_EQ(harness.links.opened.size(), 1u);
    EXPECT_EQ(
        harness.links.opened[0],
        QUrl(QString::fromStdString(RadioSettings::builtIn().pageURL(RadioStation::interFM))));
}

// Performs each kind of request on a new model and checks all four effects in every row, so a
// request that also does something it should not fails as well.
TEST(RadioPanelsLifecycle, RequestsOfALaterLaunch)
{
    using Command = InstanceRequest::Command;

    const struct {
        const char* name;
        InstanceRequest request;
        bool mainWindow;
        bool shown;
        RadioStation station;
        // Only the manual refresh expects a reload; the fetch caused by following links must not
        // cause one.
        std::size_t widgetReloads;
    } rows[] = {
        {"a reopen shows the main window",
         {Command::reopen, {}},
         true,
         false,
         RadioStation::jWave,
         0},
        {"--open too", {Command::open, {}}, true, false, RadioStation::jWave, 0},
        {"links are followed in one call",
         {Command::links, {"pomionair://station/tokyoFM", "pomionair://station/interFM"}},
         true,
         false,
         RadioStation::interFM,
         0},
        {"--toggle-card shows the card",
         {Command::toggleCard, {}},
         false,
         true,
         RadioStation::jWave,
         0},
        {"--refresh is a manual refresh",
         {Command::refresh, {}},
         false,
         false,
         RadioStation::jWave,
         1},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PanelsHarness harness;
        WindowFactory factory;
        const auto panels = harness.make(factory.views());

        performRequest(*panels, row.request);
        // The widget reload comes after the fetched reading is applied, so the count below would
        // be 0 for the refresh row without this.
        harness.finishFetches();

        EXPECT_EQ(panels->mainWindow() != nullptr && panels->mainWindow()->isVisible(),
                  row.mainWindow);
        EXPECT_EQ(panels->shown(), row.shown);
        EXPECT_EQ(panels->station(), row.station);
        EXPECT_EQ(harness.widgets.kinds, std::vector<std::string>(row.widgetReloads, widgetKind));
    }
}
