// SPDX-License-Identifier: MIT
#include "WidgetHost.h"

#include "FileSizeLimit.h"
#include "MemoryLogSink.h"
#include "RecordingLinkOpener.h"
#include "SqliteWidgetStore.h"
#include "TemporaryDirectory.h"
#include "TestEnvironment.h"
#include "WidgetEditDialog.h"
#include "WidgetFrame.h"
#include "WidgetGallery.h"
#include "WidgetKitFakes.h"
#include "WidgetWindow.h"
#include "X11DesktopSurface.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;
using testing::ElementsAre;

namespace {

// Hands the test's clock to a host, which owns its clock.
class SharedClock final : public WidgetClock {
public:
    explicit SharedClock(WidgetClock& clock)
        : m_clock(clock)
    {
    }

    WidgetTime now() const override { return m_clock.now(); }

    std::unique_ptr<WidgetTimer> schedule(WidgetTime when, std::function<void()> fire) override
    {
        return m_clock.schedule(when, std::move(fire));
    }

private:
    // Not owned. Hosts are locals of the test bodies, so they are gone before the fixture's clock
    // is.
    WidgetClock& m_clock;
};

class WidgetHostTest : public testing::Test {
protected:
    // Each call opens the same file anew. Tests use that to read what a running host has really
    // written, instead of asking the host what it remembers.
    std::unique_ptr<SqliteWidgetStore> openStore()
    {
        auto store = SqliteWidgetStore::open(directory.path() / "widgets.sqlite3",
                                             Logger("test.subsystem", "WidgetHost", sink));
        EXPECT_TRUE(store.has_value());
        return std::move(*store);
    }

    // Each host gets its own store and clock wrapper, while the file, clock, provider, links and
    // log are the fixture's. A second host thus finds what the first one stored, and the
    // provider's call counts run on across both.
    std::unique_ptr<WidgetHost> makeHost()
    {
        return std::make_unique<WidgetHost>(
            fakeDeclaration(provider),
            WidgetHostServices{openStore(), std::make_unique<SharedClock>(clock), links,
                               Logger("test.subsystem", "WidgetHost", sink)});
    }

    // The store is closed again on return, before a test starts its host. A failed ASSERT leaves
    // only this helper, not the test that called it.
    void storeWidgets(const std::vector<PlacedWidget>& widgets)
    {
        auto store = openStore();
        for (const PlacedWidget& widget : widgets) {
            ASSERT_TRUE(store->save(widget));
        }
    }

    // The window the widget is on screen in: the X11 one, which the offscreen platform runs too.
    static QWidget& onScreen(WidgetWindow* window)
    {
        // A cast to a reference: any other kind of surface throws std::bad_cast here instead of
        // giving a null window.
        return dynamic_cast<X11DesktopSurface&>(window->surface()).window();
    }

    // A right press, as the window system delivers it.
    static void rightPress(WidgetWindow* window, QPoint local)
    {
        QWidget& shown = onScreen(window);
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(local),
                          QPointF(shown.mapToGlobal(local)), Qt::RightButton, Qt::RightButton, {});
        // sendEvent delivers directly, so whatever the press sets off, a menu included, has run by
        // the time this returns.
        QApplication::sendEvent(&shown, &event);
    }

    // Looks the label up on each call, so polling also works across a change of the view. A
    // missing label reads as an empty text, which matches none of the expected ones.
    static std::string shownText(WidgetWindow* window)
    {
        auto* label = window->frame().findChild<QLabel*>("fakeEntry");
        return label == nullptr ? "" : label->text().toStdString();
    }

    TemporaryDirectory directory;
    std::shared_ptr<MemoryLogSink> sink = std::make_shared<MemoryLogSink>();
    // Declared before the provider, which keeps a reference to it: members are destroyed in
    // reverse, so the clock is still there for provider threads that finish late.
    FakeWidgetClock clock{std::chrono::sys_days{std::chrono::year{2026} / 12 / 22}};
    std::shared_ptr<FakeProvider> provider = std::make_shared<FakeProvider>(clock);
    RecordingLinkOpener links;
};

// At 170 points wide this one ends at x = 270, well short of the medium one at x = 400, so a click
// or drag on one cannot land on the other.
const PlacedWidget smallA{"one", "test.Fake", WidgetFamily::systemSmall, QPoint(100, 120),
                          WidgetConfiguration{"a"}};
const PlacedWidget mediumB{"two", "test.Fake", WidgetFamily::systemMedium, QPoint(400, 120),
                           WidgetConfiguration{"b"}};

TEST_F(WidgetHostTest, PlacedWidgetsShowInDesktopWindowsAndAClickOpensTheirLink)
{
    // The third widget belongs to another kind. The host must leave it out, hence two placed
    // widgets below.
    storeWidgets({smallA, mediumB,
                  PlacedWidget{"elsewhere", "other.Kind", WidgetFamily::systemSmall, {}, {}}});
    auto host = makeHost();
    host->start();

    ASSERT_EQ(host->placedWidgets().size(), 2U);
    EXPECT_EQ(host->gallery(), nullptr);
    WidgetWindow* one = host->window("one");
    WidgetWindow* two = host->window("two");
    ASSERT_TRUE(one != nullptr && two != nullptr);
    for (WidgetWindow* window : {one, two}) {
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(onScreen(window).isVisible());
    }
    EXPECT_EQ(onScreen(one).geometry(), QRect(100, 120, 170, 170));
    EXPECT_EQ(onScreen(two).geometry(), QRect(400, 120, 364, 170));
    // The fake provider's text is the entity, then the number of timeline calls made for it so
    // far: "a #1" is the first timeline for entity a.
    ASSERT_TRUE(waitUntil([&] { return shownText(one) == "a #1" && shownText(two) == "b #1"; }));

    // Through the window system, as a real click comes: over the drawn view, not beside it.
    QTest::mouseClick(onScreen(two).windowHandle(), Qt::LeftButton, {}, QPoint(60, 40));
    QTest::mouseClick(onScreen(one).windowHandle(), Qt::LeftButton, {}, QPoint(85, 85));
    EXPECT_THAT(links.opened, ElementsAre(QUrl("fake://b"), QUrl("fake://a")));

    host->reloadTimelines("other.Kind");
    host->reloadTimelines("test.Fake");
    // The clock has not moved, so the second timeline comes from the request itself and not from a
    // timer that fell due.
    ASSERT_TRUE(waitUntil([&] { return shownText(one) == "a #2" && shownText(two) == "b #2"; }));
    EXPECT_EQ(provider->timelineCalls("a"), 2);
}

TEST_F(WidgetHostTest, AFloodOfReloadsCostsOneRoundPerSpacingAndTheFirstActsAtOnce)
{
    storeWidgets({smallA, mediumB});
    auto host = makeHost();
    host->start();
    // A call is counted when it begins, before its answer is in. Waiting for the fetches to end as
    // well keeps the start-up round apart from the reloads that follow.
    ASSERT_TRUE(waitUntil([&] {
        return provider->timelineCalls("a") == 1 && provider->timelineCalls("b") == 1 &&
               !host->scheduler().isFetching("one") && !host->scheduler().isFetching("two");
    }));
    const auto idle = [&] {
        return !host->scheduler().isFetching("one") && !host->scheduler().isFetching("two");
    };

    // A single reload, as after a manual refresh in the application, acts at once.
    host->reloadTimelines("test.Fake");
    ASSERT_TRUE(waitUntil([&] { return provider->timelineCalls("a") == 2 && idle(); }));

    // Nearly ten thousand more within the spacing, the widgets' calls finishing in between:
    // one more round, at the spacing's end.
    for (int request = 0; request < 9'840; ++request) {
        host->reloadTimelines("test.Fake");
        // True for requests 0, 2000, 4000, 6000 and 8000: five steps of 100 ms, so the flood spans
        // 500 ms of the fake clock. That has to stay below reloadSpacing, or a further round would
        // start inside the loop.
        if (request % 2'000 == 0) {
            clock.advance(100ms);
            ASSERT_TRUE(waitUntil(idle));
        }
    }
    // Gives calls already queued in the event loop their chance to run; without it an extra round
    // could go unnoticed by the next check.
    QCoreApplication::processEvents();
    EXPECT_EQ(provider->timelineCalls("a"), 2);
    clock.advance(WidgetHost::reloadSpacing);
    ASSERT_TRUE(waitUntil([&] { return provider->timelineCalls("a") == 3 && idle(); }));
    EXPECT_EQ(provider->timelineCalls("b"), 3);

    // Long after the flood a request acts at once again.
    clock.advance(WidgetHost::reloadSpacing * 2);
    host->reloadTimelines("test.Fake");
    ASSERT_TRUE(waitUntil([&] { return provider->timelineCalls("a") == 4 && idle(); }));
    EXPECT_EQ(provider->timelineCalls("b"), 4);
}

TEST_F(WidgetHostTest, DraggingMovesTheWidgetAndStoresWhereItWasLetGo)
{
    storeWidgets({smallA});
    auto host = makeHost();
    host->start();
    WidgetWindow* window = host->window("one");
    ASSERT_NE(window, nullptr);

    const QPoint grab(30, 30);
    auto send = [&](QEvent::Type type, QPoint offset, Qt::MouseButtons buttons) {
        // Worked out from the starting place and not from where the window is now, so the
        // pointer's path does not depend on the window following it. Offset (250, -40) gives the
        // global point (380, 110).
        const QPointF global = QPointF(QPoint(100, 120) + grab + offset);
        // A move has no button that changed, so button is NoButton while buttons still names the
        // one held down. For the release it is the other way round.
        QMouseEvent event(type, QPointF(grab + offset), global,
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, {});
        QApplication::sendEvent(&onScreen(window), &event);
    };
    send(QEvent::MouseButtonPress, {}, Qt::LeftButton);
    send(QEvent::MouseMove, {1, 1}, Qt::LeftButton); // within the drag distance: still a click
    EXPECT_EQ(window->place(), QPoint(100, 120));
    send(QEvent::MouseMove, {60, 80}, Qt::LeftButton);
    send(QEvent::MouseMove, {250, -40}, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {250, -40}, Qt::NoButton);

    // (100, 120) moved by (250, -40). The same place is then looked for in the host's list and in
    // the file, and no link may have opened, since a drag is not a click.
    EXPECT_EQ(window->place(), QPoint(350, 80));
    EXPECT_TRUE(links.opened.empty());
    EXPECT_EQ(host->placedWidgets().front().position, QPoint(350, 80));
    EXPECT_EQ(openStore()->load().front().position, QPoint(350, 80));
}

// The offscreen screen is 800 points wide at Qt's own scale; a user who runs at twice the scale
// sees a desktop half as many Qt units wide, with the stored places meaning the same spots.
TEST_F(WidgetHostTest, AtTwiceTheUserScaleStoredPlacesKeepTheirSpotOnTheScreen)
{
    storeWidgets({PlacedWidget{"one", "test.Fake", WidgetFamily::systemSmall, {600, 300}, {}}});
    // Set before the host is made, so that the host finds it from its first look at the
    // environment.
    qputenv("QT_SCALE_FACTOR", "2");
    // The pointer only carries the variable's name; its deleter unsets the variable when the test
    // ends, even if an ASSERT leaves early, so later tests do not inherit the scale. Being
    // declared before the host, it outlives it.
    const std::unique_ptr<const char, void (*)(const char*)> restore(
        "QT_SCALE_FACTOR", [](const char* name) { qunsetenv(name); });
    auto host = makeHost();
    host->start();
    WidgetWindow* window = host->window("one");
    ASSERT_NE(window, nullptr);
    // Qt's units are half as many here: the stored (600, 300) shows at (300, 150), while place()
    // goes on answering in the stored points.
    EXPECT_EQ(onScreen(window).pos(), QPoint(300, 150));
    EXPECT_EQ(window->place(), QPoint(600, 300));

    const QPoint grab(30, 30);
    // Offsets here are in Qt units, counted from the window's Qt position (300, 150) and not from
    // its stored place.
    auto send = [&](QEvent::Type type, QPoint offset) {
        const QPointF global = QPointF(QPoint(300, 150) + grab + offset);
        QMouseEvent event(type, QPointF(grab + offset), global,
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
        QApplication::sendEvent(&onScreen(window), &event);
    };
    send(QEvent::MouseButtonPress, {});
    send(QEvent::MouseMove, {-100, 20});
    send(QEvent::MouseButtonRelease, {-100, 20});

    // (300, 150) moved by (-100, 20) is (200, 170) in Qt units; doubled, that is the (400, 340)
    // expected in the file.
    EXPECT_EQ(onScreen(window).pos(), QPoint(200, 170));
    // Kept in the desktop's points, and not taken for off the screen and moved.
    EXPECT_EQ(openStore()->load().front().position, QPoint(400, 340));
}

TEST_F(WidgetHostTest, AStoreThatStopsTakingWritesIsToldOnceAndTheWidgetsGoOn)
{
    storeWidgets({smallA, mediumB});
    std::vector<QString> notices;
    // Built by hand because makeHost passes no notice callback. The list of notices is declared
    // first, so it outlives the host that writes to it.
    WidgetHost host(fakeDeclaration(provider),
                    WidgetHostServices{openStore(), std::make_unique<SharedClock>(clock), links,
                                       Logger("test.subsystem", "WidgetHost", sink),
                                       [&notices](const QString& text, const QString&) {
                                           notices.push_back(text);
                                       }});
    host.start();

    {
        // The disk is full.
        const FileSizeLimit limit(1);
        host.moveWidget("one", QPoint(300, 300));
        host.moveWidget("one", QPoint(320, 300));
        host.remove("two");
    }

    // Three changes failed to reach the file, yet there is one notice. The checks after it show
    // that the changes still hold on screen: the last move stands and the removed widget is gone.
    EXPECT_THAT(notices, ElementsAre(QStringLiteral("ウィジェットの配置を保存できませんでした")));
    EXPECT_EQ(host.window("one")->place(), QPoint(320, 300));
    EXPECT_EQ(host.window("two"), nullptr);
    EXPECT_THAT(sink->messages(), testing::Contains("Could not store widget one"));
}

TEST_F(WidgetHostTest, AWidgetOfAFamilyNoLongerOfferedIsSkippedAndKept)
{
    storeWidgets({smallA, mediumB});
    WidgetDeclaration smallOnly = fakeDeclaration(provider);
    // Leaves the stored medium widget without a family to be shown in.
    smallOnly.supportedFamilies = {WidgetFamily::systemSmall};
    WidgetHost host(smallOnly,
                    WidgetHostServices{openStore(), std::make_unique<SharedClock>(clock), links,
                                       Logger("test.subsystem", "WidgetHost", sink)});

    host.start();

    EXPECT_NE(host.window("one"), nullptr);
    EXPECT_EQ(host.window("two"), nullptr);
    // The skipped widget must still be in the file: leaving it off the screen is not the same as
    // removing it.
    EXPECT_THAT(openStore()->load(), ElementsAre(smallA, mediumB));
}

TEST_F(WidgetHostTest, TheEditorListsTheEntitiesAndAChoiceFetchesANewTimeline)
{
    storeWidgets({PlacedWidget{"one", "test.Fake", WidgetFamily::systemSmall, {100, 100}, {}}});
    auto host = makeHost();
    host->start();
    WidgetWindow* window = host->window("one");
    // With no entity in the configuration the provider writes "none".
    ASSERT_TRUE(waitUntil([&] { return shownText(window) == "none #1"; }));

    host->edit("one");
    WidgetEditDialog* dialog = host->editDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Choose an entity");
    EXPECT_NE(dialog->findChild<QLabel*>(), nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>()->text(), "Entity");
    QListWidget& list = dialog->list();
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(0)->text(), "Entity A");
    EXPECT_EQ(list.item(2)->text(), "Entity C");
    // Nothing chosen yet: the default result is marked.
    EXPECT_EQ(list.currentItem()->text(), "Entity B");

    // Item rectangles are in the viewport's coordinates, and the viewport is what receives a
    // list's mouse events, so the click goes there and not to the list itself.
    const QRect third = list.visualItemRect(list.item(2));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, third.center());
    // The number is counted per entity: this is the widget's second timeline but the first for c,
    // hence "c #1".
    ASSERT_TRUE(waitUntil([&] { return shownText(window) == "c #1"; }));
    EXPECT_EQ(host->placedWidgets().front().configuration.entityId, "c");
    EXPECT_EQ(openStore()->load().front().configuration.entityId, "c");
    // The dialog need not be gone as soon as the choice takes effect, so its end is waited for.
    EXPECT_TRUE(waitUntil([&] { return host->editDialog() == nullptr; }));

    // Opened again, the editor marks the stored choice.
    host->edit("one");
    EXPECT_EQ(host->editDialog()->list().currentItem()->text(), "Entity C");
}

TEST_F(WidgetHostTest, TheContextMenuOffersEditAddAndRemove)
{
    storeWidgets({smallA, mediumB});
    auto host = makeHost();
    host->start();
    WidgetWindow* window = host->window("two");
    ASSERT_NE(window, nullptr);

    QStringList texts;
    // Queued before the press, because the menu runs its own event loop inside it: this fires
    // there, reads the open menu and closes it. Code placed after rightPress would come too late.
    QTimer::singleShot(0, [&texts] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator()) {
                texts << action->text();
            }
        }
        // Without a login item the removal is the last entry. Return then triggers the active
        // entry and closes the menu, which lets the press return.
        menu->setActiveAction(menu->actions().last());
        QTest::keyClick(menu, Qt::Key_Return);
    });
    rightPress(window, QPoint(20, 20));

    EXPECT_EQ(texts,
              QStringList({"ウィジェットを編集…", "ウィジェットを追加…", "ウィジェットを削除"}));
    ASSERT_TRUE(waitUntil([&] { return host->window("two") == nullptr; }));
    EXPECT_THAT(openStore()->load(), ElementsAre(smallA));
    // One widget is left, so the gallery has no reason to open.
    EXPECT_EQ(host->gallery(), nullptr);
}

TEST_F(WidgetHostTest, WithNothingPlacedTheGalleryOffersEachFamily)
{
    auto host = makeHost();
    QSignalSpy finished(host.get(), &WidgetHost::finished);
    host->start();
    WidgetGallery* gallery = host->gallery();
    ASSERT_NE(gallery, nullptr);
    EXPECT_TRUE(gallery->isVisible());
    EXPECT_EQ(gallery->windowTitle(), "ウィジェットを追加");
    QStringList labels;
    for (auto* label : gallery->findChildren<QLabel*>()) {
        labels << label->text();
    }
    EXPECT_TRUE(labels.contains("Fake widget"));
    EXPECT_TRUE(labels.contains("Shows what the fake provider says."));
    // The previews come in the order of the declaration's families: small, then medium.
    const auto previews = gallery->findChildren<WidgetFrame*>();
    ASSERT_EQ(previews.size(), 2);
    EXPECT_EQ(previews[0]->size(), QSize(170, 170));
    EXPECT_EQ(previews[1]->size(), QSize(364, 170));
    // The preview takes its text from the provider's placeholder, so it needs no timeline.
    EXPECT_EQ(previews[1]->findChild<QLabel*>("fakeEntry")->text(), "placeholder");

    QTest::mouseClick(gallery->addButton(WidgetFamily::systemMedium), Qt::LeftButton);
    ASSERT_EQ(host->placedWidgets().size(), 1U);
    const PlacedWidget placed = host->placedWidgets().front();
    EXPECT_EQ(placed.family, WidgetFamily::systemMedium);
    // A new widget has no entity of its own; the query's default result is not written into it.
    EXPECT_FALSE(placed.configuration.entityId.has_value());
    EXPECT_THAT(openStore()->load(), ElementsAre(placed));
    ASSERT_NE(host->window(placed.id), nullptr);
    EXPECT_TRUE(waitUntil([&] { return host->gallery() == nullptr; }));

    // A second one does not cover the first.
    const std::string second = host->place(WidgetFamily::systemMedium);
    // Both rectangles have the medium size, 364 by 170, and must not share a single point.
    EXPECT_FALSE(QRect(placed.position, QSize(364, 170))
                     .intersects(QRect(host->placedWidgets().back().position, QSize(364, 170))));

    host->remove(placed.id);
    host->remove(second);
    EXPECT_TRUE(openStore()->load().empty());
    // Removing the last widget brings the gallery back instead of ending the host. Only closing
    // the gallery with nothing placed emits finished, and just once.
    ASSERT_NE(host->gallery(), nullptr);
    EXPECT_EQ(finished.count(), 0);
    host->gallery()->close();
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(WidgetHostTest, PlacedWidgetsComeBackAfterARestart)
{
    std::vector<PlacedWidget> before;
    {
        auto host = makeHost();
        host->start();
        const std::string first = host->place(WidgetFamily::systemSmall);
        host->place(WidgetFamily::systemMedium);
        host->configure(first, WidgetConfiguration{"a"});
        host->moveWidget(first, QPoint(30, 40));
        before = host->placedWidgets();
    }
    auto host = makeHost();
    host->start();
    // Compares whole widgets in order, so identifiers, families, places, configurations and their
    // sequence must all survive.
    EXPECT_EQ(host->placedWidgets(), before);
    EXPECT_EQ(host->window(before[0].id)->place(), QPoint(30, 40));
    // Only the start of the text is fixed: both hosts share one provider, so the number depends on
    // how many calls the first host made.
    ASSERT_TRUE(
        waitUntil([&] { return shownText(host->window(before[0].id)).starts_with("a #"); }));
    EXPECT_TRUE(sink->lines().empty());
}

TEST_F(WidgetHostTest, AWidgetLeftOffEveryScreenComesBackOntoOne)
{
    storeWidgets(
        {PlacedWidget{"lost", "test.Fake", WidgetFamily::systemSmall, QPoint(90000, 90000), {}}});
    auto host = makeHost();
    host->start();
    const QPoint position = host->window("lost")->place();
    // The whole 170-point square must be on the screen, not just its corner.
    EXPECT_TRUE(
        QGuiApplication::primaryScreen()->geometry().contains(QRect(position, QSize(170, 170))));
    // The corrected place is written back, so the file no longer holds the lost one.
    EXPECT_EQ(openStore()->load().front().position, position);
}

TEST_F(WidgetHostTest, RendersAWidgetAsTheHostDrawsItWithRoundedCorners)
{
    WidgetDeclaration declaration = fakeDeclaration(provider);
    // Margins are switched on so that the edge checks below also show the background reaching past
    // them.
    declaration.contentMarginsEnabled = true;
    const QImage image = renderWidget(declaration, WidgetEntry(FakeEntry{clock.now(), "drawn"}),
                                      WidgetFamily::systemMedium, 2);
    // The medium size, 364 by 170, times the scale of 2.
    EXPECT_EQ(image.size(), QSize(728, 340));
    EXPECT_EQ(image.devicePixelRatio(), 2);
    // Coordinates are in device pixels. Two opposite corners must be fully transparent, while the
    // middle of the top edge and the middle of the left edge are opaque: only the corners are cut
    // away.
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0);
    EXPECT_EQ(qAlpha(image.pixel(726, 338)), 0);
    EXPECT_EQ(qAlpha(image.pixel(364, 2)), 255);
    EXPECT_EQ(qAlpha(image.pixel(2, 170)), 255);
}

} // namespace

TEST_F(WidgetHostTest, TheGalleryAndEachWidgetsMenuTurnTheStartAtLoginOnAndOff)
{
    // The configuration folder lies inside the temporary one, so switching the item on does not
    // touch the login settings of whoever runs the tests.
    const auto item = std::make_shared<const LoginItem>(
        "test.Host.desktop", "Test host", "test-icon", "/usr/bin/test-host",
        environmentOf({{"XDG_CONFIG_HOME", (directory.path() / "config").string()}}));
    auto host = makeHost();
    // Set before start, which opens the gallery at once because nothing is placed; the gallery is
    // then expected to have the box.
    host->setLoginItem(item);
    host->start();

    // Off until the user asks.
    QCheckBox* box = host->gallery()->loginItemBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "ログイン時に起動");
    EXPECT_FALSE(box->isChecked());
    box->click();
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(item->isEnabled());

    QTest::mouseClick(host->gallery()->addButton(WidgetFamily::systemSmall), Qt::LeftButton);
    WidgetWindow* window = host->window(host->placedWidgets().front().id);
    ASSERT_NE(window, nullptr);
    bool shownChecked = false;
    QTimer::singleShot(0, [&shownChecked] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        // With a login item set, its entry follows the removal and is the last one, unlike in the
        // menu test above.
        QAction* last = menu->actions().last();
        ASSERT_EQ(last->text(), "ログイン時に起動");
        // Read before Return is pressed, since that switches the item off. The flag also stays
        // false if an ASSERT leaves the lambda early, which the check after the press then
        // reports.
        shownChecked = last->isCheckable() && last->isChecked();
        menu->setActiveAction(last);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    rightPress(window, QPoint(20, 20));

    EXPECT_TRUE(shownChecked);
    EXPECT_FALSE(item->isEnabled());
    EXPECT_FALSE(std::filesystem::exists(item->path()));
    // The widget is still placed, so the entry triggered was the login one and not the removal.
    EXPECT_EQ(host->placedWidgets().size(), 1U);
}
