// SPDX-License-Identifier: MIT
#include "FavouriteWatch.h"
#include "PanelDialogs.h"
#include "PanelsHarness.h"
#include "RadioMainView.h"
#include "RadioMainWindow.h"
#include "RadioMenuView.h"
#include "TemporaryDirectory.h"
#include "TestEnvironment.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTest>

namespace {

// Runs the main window, the main view, the tray menu and the panel dialogs with a real RadioPanels
// model, while PanelsHarness supplies the clock, the store, the links and the scripted station
// answers. A fetch only queues a job, so a test can look at the loading state first and then let
// settle() finish the jobs and deliver the events that update the views. Menu items are found by
// their shown text and triggered, and the effect is read back from the model, the harness or a
// callback. In this fixture the harness comes before the model made from it, so it is also
// destroyed after it.
struct ViewsFixture {
    PanelsHarness harness;
    std::unique_ptr<RadioPanels> panels = harness.make(PanelViews{
        .makeMainWindow = [](RadioPanels& model) -> std::unique_ptr<QWidget> {
            return std::make_unique<RadioMainWindow>(model, RadioMenuParts{});
        },
        .makeDesktopPanel = {},
        .pickImage = {},
        .showAlert = {},
    });

    RadioMainWindow& window()
    {
        // The model holds its window as a plain QWidget; the cast gives back the type that has
        // view().
        auto* window = dynamic_cast<RadioMainWindow*>(panels->mainWindow());
        EXPECT_NE(window, nullptr);
        return *window;
    }
};

// Runs what the event loop has queued (a view's start of refreshing, the menu's rebuild) and
// every fetch that starts meanwhile, until nothing is left.
void settle(PanelsHarness& harness)
{
    // Events go first: a view may only have queued its start of refreshing, and with no job yet
    // the loop below would end at once.
    QCoreApplication::processEvents();
    // Finishing a fetch can queue a rebuild or another fetch, so the events run after each round
    // and the job list is looked at again.
    while (!harness.jobs.empty()) {
        harness.finishFetches();
        QCoreApplication::processEvents();
    }
}

// Gives the actions as the user sees them: hidden ones are left out and a separator reads "-", so
// one list comparison checks texts, order and grouping.
QStringList texts(const QList<QAction*>& actions)
{
    QStringList result;
    for (const QAction* action : actions) {
        if (!action->isVisible()) {
            continue;
        }
        result.push_back(action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return result;
}

// Finds the first action with exactly this text, hidden or not, and gives nullptr when there is
// none. It does not look into submenus, so callers go through the submenu's own menu().
QAction* actionNamed(const QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

// Relative luminance as WCAG defines it, from 0 for black to 1 for white. The weights add up to 1,
// with green counting most.
double luminance(QRgb rgb)
{
    // Undoes the sRGB curve for one channel. Values up to 10 (10 / 255 = 0.0392) take the straight
    // part, 11 and above the power curve.
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) +
           0.0722 * channel(qBlue(rgb));
}

// WCAG contrast ratio: 1 for equal colours, 21 for black and white (1.05 / 0.05). The lighter
// colour is put on top, so the order of the arguments does not matter.
double contrast(QRgb one, QRgb other)
{
    const double first = luminance(one);
    const double second = luminance(other);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// A dark desktop palette, with the grey a dark theme gives disabled texts.
QPalette darkPalette()
{
    // The constructor takes the button colour first and the window colour second, and works out
    // the other roles. The text roles are then set group by group, so that disabled text can
    // differ from the rest.
    QPalette palette(QColor(0x35, 0x35, 0x35), QColor(0x2a, 0x2a, 0x2a));
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText}) {
        palette.setColor(QPalette::Active, role, QColor(0xee, 0xee, 0xee));
        palette.setColor(QPalette::Inactive, role, QColor(0xee, 0xee, 0xee));
        // On the window colour 0x2a this grey has a contrast of about 2.8, while 0xee has about
        // 12.4. A summary line drawn as a disabled item would thus miss the 4.5 that
        // SummaryLinesAreReadableAndInert asks for.
        palette.setColor(QPalette::Disabled, role, QColor(0x6e, 0x6e, 0x6e));
    }
    palette.setColor(QPalette::Base, QColor(0x23, 0x23, 0x23));
    return palette;
}

} // namespace

TEST(RadioMainWindow, FixedTitledWindowThatHidesOnCloseAndComesBack)
{
    ViewsFixture fixture;
    fixture.panels->openMainWindow();
    RadioMainWindow& window = fixture.window();

    EXPECT_EQ(window.windowTitle(), "pomiOnAir");
    EXPECT_EQ(window.objectName(), "pomiOnAir.main");
    // Equal minimum and maximum sizes are what makes the window fixed.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_GE(window.view().width(), 360);
    EXPECT_TRUE(window.isVisible());
    // Noted before closing, to compare with the place after the window is shown again.
    const QPoint place = window.pos();

    window.close();
    EXPECT_FALSE(window.isVisible());
    fixture.panels->openMainWindow();
    // The same address as before: closing only hid the window, and the model shows that one again
    // instead of making another.
    EXPECT_EQ(fixture.panels->mainWindow(), &window);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.pos(), place);
}

TEST(RadioMainWindow, CommandMenuAndCtrlRRefreshes)
{
    ViewsFixture fixture;
    fixture.panels->openMainWindow();
    RadioMainWindow& window = fixture.window();
    // Qt matches a window's shortcuts only while that window is active, so Ctrl+R below would be
    // lost without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    const QList<QAction*> menus = window.menuBar()->actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), "ラジオ");
    QMenu* commands = menus[0]->menu();
    ASSERT_NE(commands, nullptr);
    EXPECT_EQ(texts(commands->actions()),
              QStringList({"メイン画面を開く", "デスクトップ表示を切り替え", "更新"}));
    EXPECT_EQ(actionNamed(*commands, "更新")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));

    // Showing the window started the loop's first fetch; once it is done and the cooldown
    // has passed, Ctrl+R fetches again.
    settle(fixture.harness);
    const std::size_t fetches = fixture.harness.fetchCount();
    fixture.harness.clock.advance(std::chrono::seconds(15));
    QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);
    // The count rises as soon as the key is handled; the job itself has not run, which is why the
    // model is still loading on the next line.
    EXPECT_EQ(fixture.harness.fetchCount(), fetches + 1);
    EXPECT_TRUE(fixture.panels->isLoading());
    // Checked in the middle of a fetch: these commands stay enabled, unlike the tray menu's 更新,
    // which is disabled until the fetch is done.
    for (QAction* action : commands->actions()) {
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    }
}

TEST(RadioMainView, ControlsFollowTheModel)
{
    ViewsFixture fixture;
    fixture.panels->openMainWindow();
    RadioMainView& view = fixture.window().view();
    settle(fixture.harness);
    EXPECT_TRUE(fixture.panels->isRepeating());

    EXPECT_EQ(view.stationPicker().currentText(), "J-WAVE  81.3 FM");
    // isVisibleTo() asks whether the button itself is hidden within the view, whatever the state
    // of the window around it.
    EXPECT_FALSE(view.coverButton().isVisibleTo(&view));
    EXPECT_TRUE(view.refreshButton().isEnabled());
    EXPECT_EQ(view.cardToggle().text(), "カードを表示");
    EXPECT_EQ(view.versionLabel().accessibleName(),
              QString("アプリのバージョン ") + view.versionLabel().text());

    // Choosing TOKYO FM in the picker switches the model, whose fetch then runs.
    view.stationPicker().setCurrentIndex(1);
    // setCurrentIndex() changes the index without emitting activated(), which Qt keeps for a
    // choice made by the user, so the test emits it.
    Q_EMIT view.stationPicker().activated(1);
    EXPECT_EQ(fixture.panels->station(), RadioStation::tokyoFM);
    // The new station's fetch is queued but has not run. Refreshing is barred meanwhile, while the
    // card toggle stays usable.
    EXPECT_FALSE(view.refreshButton().isEnabled());
    EXPECT_TRUE(view.cardToggle().isEnabled());

    settle(fixture.harness);
    EXPECT_TRUE(view.refreshButton().isEnabled());
    // The cover button was hidden for J-WAVE and appears once TOKYO FM's reading is in. Its menu
    // then has the single item for choosing a picture.
    ASSERT_TRUE(view.coverButton().isVisibleTo(&view));
    EXPECT_EQ(texts(view.coverButton().menu()->actions()), QStringList({"画像を選ぶ…"}));
}

TEST(RadioMenuView, FollowsTheModelAndCallsIt)
{
    ViewsFixture fixture;
    bool quit = false;
    RadioMenuView menu(*fixture.panels, RadioMenuParts{.quit = [&quit] { quit = true; },
                                                       .extras = nullptr,
                                                       .favourites = nullptr,
                                                       .openFavourites = {},
                                                       .openLink = {},
                                                       .loginItem = nullptr});

    fixture.panels->refresh(false);
    // The menu follows the model through the event loop, so the disabled state shows only after
    // the events have run. The fetch is still waiting in the harness.
    QCoreApplication::processEvents();
    QAction* refresh = actionNamed(menu, "更新");
    ASSERT_NE(refresh, nullptr);
    EXPECT_FALSE(refresh->isEnabled());
    settle(fixture.harness);
    // Looked up again, so that this test does not depend on the action outliving a rebuild;
    // ItemsOutliveRefreshesAndStillAct checks that.
    refresh = actionNamed(menu, "更新");
    EXPECT_TRUE(refresh->isEnabled());
    // With a reading the menu begins with three summary lines: the title, the artist, and the
    // station with its time and state.
    EXPECT_EQ(texts(menu.actions()).mid(0, 3),
              QStringList({"Song", "Artist", "J-WAVE · 12:00 JST · 最新掲載曲"}));

    QMenu* stations = actionNamed(menu, "選局")->menu();
    ASSERT_NE(stations, nullptr);
    actionNamed(*stations, "interfm")->trigger();
    EXPECT_EQ(fixture.panels->station(), RadioStation::interFM);
    settle(fixture.harness);
    // The icon is the mark of the chosen station: interfm has one now, and J-WAVE has none.
    EXPECT_EQ(actionNamed(*actionNamed(menu, "選局")->menu(), "interfm")->icon().isNull(), false);
    EXPECT_TRUE(actionNamed(*actionNamed(menu, "選局")->menu(), "J-WAVE")->icon().isNull());

    actionNamed(menu, "pomiOnAir を終了")->trigger();
    EXPECT_TRUE(quit);
}

TEST(RadioMenuView, MarksTheArtistAsFavouriteAndLooksTheSongUp)
{
    ViewsFixture fixture;
    PanelsHarness& harness = fixture.harness;
    // The watch shares the model's source, clock and store, and its background jobs go into the
    // harness's queue, so settle() finishes its fetches along with the model's.
    FavouriteWatch watch(*fixture.panels, FavouriteWatchServices{
                                              .source = harness.source,
                                              .timer = harness.clock,
                                              .defaults = harness.store,
                                              .now = [&harness] { return harness.clock.now(); },
                                              .runInBackground =
                                                  [&harness](std::function<void()> job) {
                                                      harness.jobs.push_back(std::move(job));
                                                  },
                                              .history = nullptr,
                                              .notificationsOn = {},
                                              .aired = {},
                                          });
    std::vector<QUrl> opened;
    RadioMenuView menu(
        *fixture.panels,
        RadioMenuParts{.quit = {},
                       .extras = nullptr,
                       .favourites = &watch,
                       .openFavourites = {},
                       .openLink = [&opened](const QUrl& url) { opened.push_back(url); },
                       .loginItem = nullptr});
    fixture.panels->refresh(false);
    settle(harness);

    QAction* favourite = actionNamed(menu, "このアーティストを通知");
    ASSERT_NE(favourite, nullptr);
    EXPECT_FALSE(favourite->isChecked());
    // The first trigger adds the reading's artist to the favourites. With a name to look for, the
    // watch follows TOKYO FM too, although the model has not been switched to it.
    favourite->trigger();
    EXPECT_EQ(watch.favourites().names(), std::vector<std::string>{"Artist"});
    EXPECT_TRUE(watch.isFollowing(RadioStation::tokyoFM));
    settle(harness);
    EXPECT_TRUE(actionNamed(menu, "このアーティストを通知")->isChecked());
    // The second trigger takes the name out again. The list is then empty, and the watch stops
    // following the station.
    actionNamed(menu, "このアーティストを通知")->trigger();
    EXPECT_TRUE(watch.favourites().names().empty());
    EXPECT_FALSE(watch.isFollowing(RadioStation::tokyoFM));

    actionNamed(*actionNamed(menu, "曲を探す")->menu(), "Spotify")->trigger();
    ASSERT_EQ(opened.size(), 1U);
    // The search text is the title and the artist with a space between. FullyEncoded keeps that
    // space as %20, where the default form of toString() would show it decoded.
    EXPECT_EQ(opened[0].toString(QUrl::FullyEncoded),
              "https://open.spotify.com/search/Song%20Artist");
}

// A menu stays open across refreshes, and the user may pick an item after a new reading came:
// the item must still be there and still work.
TEST(RadioMenuView, ItemsOutliveRefreshesAndStillAct)
{
    ViewsFixture fixture;
    RadioMenuView menu(*fixture.panels, RadioMenuParts{});
    settle(fixture.harness);
    // A QPointer turns null when its object is deleted, so the assertions below fail cleanly if a
    // rebuild destroys one of these actions.
    const QPointer<QAction> refresh = actionNamed(menu, "更新");
    const QPointer<QAction> page = actionNamed(menu, "局の公式ページ");
    const QPointer<QAction> interFM = actionNamed(*actionNamed(menu, "選局")->menu(), "interfm");
    const QPointer<QAction> title = menu.actions().at(0);
    ASSERT_TRUE(refresh && page && interFM && title);

    fixture.harness.clock.advance(std::chrono::seconds(20));
    // The answer has to differ from the first one, or an unchanged summary would prove nothing
    // about the rebuild.
    fixture.harness.source.answer(RadioStation::jWave,
                                  ScriptedSource::live(RadioStation::jWave, "Next"));
    fixture.panels->refresh(false);
    settle(fixture.harness);
    ASSERT_TRUE(refresh && page && interFM && title);
    EXPECT_EQ(title->text(), "Next");
    // The title line is still the same action object with a new text, not a new action in its
    // place.
    EXPECT_EQ(menu.actions().at(0), title.data());
    fixture.harness.clock.advance(std::chrono::seconds(20));
    const std::size_t fetches = fixture.harness.fetchCount();
    // Triggers the pointer taken before the refresh, as a user would in a menu that was open all
    // the time. The clock was moved on first so that a fetch can start.
    refresh->trigger();
    EXPECT_EQ(fixture.harness.fetchCount(), fetches + 1);
    settle(fixture.harness);

    // TOKYO FM has no reading yet: the summary shrinks to one line and the items below move up.
    fixture.panels->selectStation(RadioStation::tokyoFM);
    // Only the events run here, not the waiting fetch; settle() would bring in TOKYO FM's reading
    // and the short summary would be gone.
    QCoreApplication::processEvents();
    ASSERT_TRUE(page && interFM);
    page->trigger();
    ASSERT_EQ(fixture.harness.links.opened.size(), 1u);
    EXPECT_EQ(fixture.harness.links.opened[0], fixture.panels->stationPageURL());
    // This pointer was taken while another station was chosen, and it still selects interfm.
    interFM->trigger();
    EXPECT_EQ(fixture.panels->station(), RadioStation::interFM);
}

TEST(RadioMenuView, StartAtLoginIsOfferedAboveQuitAndSurvivesTheMenusRebuilds)
{
    ViewsFixture fixture;
    TemporaryDirectory config;
    // The configuration folder is a temporary one, so the entry is written there and not among the
    // user's own settings.
    const auto item = std::make_shared<const LoginItem>(
        "jp.pomi.pomiOnAir.desktop", "pomiOnAir", "jp.pomi.pomiOnAir", "/usr/bin/pomiOnAir",
        environmentOf({{"XDG_CONFIG_HOME", config.path().string()}}));
    RadioMenuView menu(*fixture.panels, RadioMenuParts{.quit = {},
                                                       .extras = nullptr,
                                                       .favourites = nullptr,
                                                       .openFavourites = {},
                                                       .openLink = {},
                                                       .loginItem = item});

    const QStringList shown = texts(menu.actions());
    ASSERT_GE(shown.size(), 2);
    // The login switch sits directly above quitting, with no separator between them, since texts()
    // would show one as "-".
    EXPECT_EQ(shown.mid(shown.size() - 2), QStringList({"ログイン時に起動", "pomiOnAir を終了"}));
    QAction* login = actionNamed(menu, "ログイン時に起動");
    EXPECT_TRUE(login->isCheckable());
    // The temporary folder holds no entry yet, so the switch starts unchecked.
    EXPECT_FALSE(login->isChecked());

    login->trigger();
    EXPECT_TRUE(item->isEnabled());
    // A new reading rebuilds the menu; the switch still shows the entry's state.
    fixture.panels->refresh(true);
    settle(fixture.harness);
    EXPECT_TRUE(actionNamed(menu, "ログイン時に起動")->isChecked());

    actionNamed(menu, "ログイン時に起動")->trigger();
    // Switching off deletes the file; it does not leave behind an entry marked as disabled.
    EXPECT_FALSE(std::filesystem::exists(item->path()));
    EXPECT_FALSE(actionNamed(menu, "ログイン時に起動")->isChecked());
}

// The summary is read, not chosen: its lines keep the text contrast of an ordinary item, in
// light and dark palettes alike, yet a click on one does nothing and a pointer over one lights
// nothing up.
TEST(RadioMenuView, SummaryLinesAreReadableAndInert)
{
    const struct {
        const char* name;
        QPalette palette;
    } rows[] = {
        {"light", QApplication::style()->standardPalette()},
        {"dark", darkPalette()},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ViewsFixture fixture;
        // The reading must be in before the menu is made: the loop below takes the first three
        // actions to be the title, the artist and the station line.
        fixture.panels->refresh(false);
        settle(fixture.harness);
        RadioMenuView menu(*fixture.panels, RadioMenuParts{});
        menu.setPalette(row.palette);
        menu.popup(QPoint(10, 10));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        // One picture serves two checks: the contrast of each line now, and later that pointer and
        // click have changed nothing.
        const QImage before = menu.grab().toImage();

        for (int line = 0; line < 3; ++line) {
            SCOPED_TRACE(line);
            const QRect item = menu.actionGeometry(menu.actions().at(line));
            ASSERT_FALSE(item.isEmpty());
            // The background is sampled near the right edge at half height, where the short texts
            // of this reading do not reach.
            const QRgb background = before.pixel(item.right() - 2, item.center().y());
            // Starts from 1, the lowest possible ratio, and keeps the highest. The edges of
            // letters are blended with the background, so only the strongest pixel shows the real
            // text colour.
            double best = 1;
            for (int y = item.top(); y <= item.bottom(); ++y) {
                for (int x = item.left(); x <= item.right(); ++x) {
                    best = std::max(best, contrast(before.pixel(x, y), background));
                }
            }
            // WCAG asks for at least 4.5 for text of ordinary size.
            EXPECT_GE(best, 4.5);
        }

        const QPoint title = menu.actionGeometry(menu.actions().at(0)).center();
        QTest::mouseMove(&menu, title);
        // A line may be drawn by a widget inside the menu. QTest delivers the click to the widget
        // it is given, so that child is used when there is one.
        QTest::mouseClick(menu.childAt(title) ? menu.childAt(title) : &menu, Qt::LeftButton);
        QCoreApplication::processEvents();
        // A click on an ordinary item would have closed the menu.
        EXPECT_TRUE(menu.isVisible());
        // A highlight under the pointer would change pixels, so equal pictures show that nothing
        // lit up.
        EXPECT_EQ(menu.grab().toImage(), before);
        menu.hide();
    }
}

// The dialogs the model asks for: window-modal on the main window, the picker over image files
// only, the alert with one OK button.
TEST(PanelDialogs, PickerAndAlertAreTheMainWindowsSheets)
{
    QWidget window;
    window.show();
    QString picked;
    openCoverPicker(window, QStringLiteral("「City Light」のジャケット画像"),
                    [&picked](const QString& file) { picked = file; });
    // The dialog can be found because it is a child of the window it was opened on.
    auto* picker = window.findChild<QFileDialog*>();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->windowTitle(), QStringLiteral("「City Light」のジャケット画像"));
    EXPECT_EQ(picker->windowModality(), Qt::WindowModal);
    EXPECT_EQ(picker->fileMode(), QFileDialog::ExistingFile);
    EXPECT_TRUE(picker->nameFilters().join(' ').contains("*.jpg"));
    // Emitting the signal stands for the user's choice, so the file need not exist and the dialog
    // need not be operated.
    Q_EMIT picker->fileSelected(QStringLiteral("/pictures/photo.jpg"));
    EXPECT_EQ(picked, QStringLiteral("/pictures/photo.jpg"));
    // Closes the picker before the alert opens on the same window.
    picker->reject();

    openAlert(window, QStringLiteral("登録した画像を外せませんでした。"));
    auto* alert = window.findChild<QMessageBox*>();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), QStringLiteral("登録した画像を外せませんでした。"));
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    // The count has to hold before the only button is read and clicked below.
    ASSERT_EQ(alert->buttons().size(), 1);
    EXPECT_EQ(alert->buttons()[0]->text(), QStringLiteral("OK"));
    alert->buttons()[0]->click();
}

TEST(PanelDialogs, ThePickerOpensInThePicturesFolderElseAtHome)
{
    TemporaryDirectory home;
    // Both variables belong to the whole process, so their values are kept here and put back at
    // the end for the tests that follow.
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QByteArray::fromStdString(home.path().string()));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((home.path() / "config").string()));
    std::filesystem::create_directories(home.path() / "config");
    // Only this pictures folder is created. The second row names Bilder, which does not exist, and
    // so expects the home folder.
    std::filesystem::create_directories(home.path() / "写真");

    const struct {
        const char* name;
        const char* userDirs;
        std::filesystem::path opens;
    } rows[] = {
        {"the user's pictures folder", "XDG_PICTURES_DIR=\"$HOME/写真\"\n", home.path() / "写真"},
        {"a pictures folder that is gone", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", home.path()},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The unnamed stream is closed at the end of the statement, so the file is complete before
        // the picker opens. Opening it also clears what the previous row wrote.
        std::ofstream(home.path() / "config" / "user-dirs.dirs") << row.userDirs;
        QWidget window;
        window.show();
        openCoverPicker(window, QStringLiteral("「City Light」のジャケット画像"),
                        [](const QString&) {});
        auto* picker = window.findChild<QFileDialog*>();
        ASSERT_NE(picker, nullptr);
        // Both sides are compared as paths, and the text goes through UTF-16, so a folder name
        // such as 写真 does not depend on the locale's encoding.
        EXPECT_EQ(std::filesystem::path(picker->directory().absolutePath().toStdU16String()),
                  row.opens);
        picker->reject();
    }
    qputenv("HOME", savedHome);
    qputenv("XDG_CONFIG_HOME", savedConfig);
}

// Without a tray the menu bar is the only way to the tray's commands: it shows the same items,
// quitting included.
TEST(RadioMainWindow, MenuBarOffersTheTrayMenu)
{
    // Declared before the model, because the window's quit callback keeps a reference to it.
    bool quit = false;
    PanelsHarness harness;
    auto panels = harness.make(PanelViews{
        .makeMainWindow = [&quit](RadioPanels& model) -> std::unique_ptr<QWidget> {
            return std::make_unique<RadioMainWindow>(
                model, RadioMenuParts{.quit = [&quit] { quit = true; },
                                      .extras = nullptr,
                                      .favourites = nullptr,
                                      .openFavourites = {},
                                      .openLink = {},
                                      .loginItem = nullptr});
        },
        .makeDesktopPanel = {},
        .pickImage = {},
        .showAlert = {},
    });
    panels->openMainWindow();
    auto* window = dynamic_cast<RadioMainWindow*>(panels->mainWindow());
    ASSERT_NE(window, nullptr);
    // Lets the first reading arrive, so that the menus are compared with a full summary.
    settle(harness);

    const QList<QAction*> menus = window->menuBar()->actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[1]->text(), "メニュー");
    QMenu* more = menus[1]->menu();
    ASSERT_NE(more, nullptr);
    // A second menu on the same model gives the expected texts. Its parts are empty and the
    // window's hold a quit callback, yet both must show the same items.
    RadioMenuView tray(*panels, RadioMenuParts{});
    EXPECT_EQ(texts(more->actions()), texts(tray.actions()));
    actionNamed(*more, "pomiOnAir を終了")->trigger();
    EXPECT_TRUE(quit);
}
