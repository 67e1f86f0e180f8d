// SPDX-License-Identifier: MIT
#include "DesktopCardPanel.h"

#include "CardPlacement.h"
#include "DesktopSurfaces.h"
#include "PanelsHarness.h"
#include "X11DesktopSurface.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

namespace {

// A std::string copy of the key, shared by the tests that seed or read the stored place.
const std::string originKey(CardPlacement::originKey);

// A mouse event on the card's window as the window system delivers it.
void mouse(QWidget& window, QEvent::Type type, QPoint global)
{
    // Qt reports the button that caused the event apart from those held down: a move has no cause
    // but the left button held, a release has the left button as cause and none held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    // The local position is worked out from where the window is now, so it stays right after
    // earlier moves have shifted the card.
    QMouseEvent event(type, QPointF(window.mapFromGlobal(global)), QPointF(global), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(&window, &event);
}

QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The order of members matters: panels is made from harness and is destroyed before it. The panel
// factory captures this, so a fixture must stay where it was built.
struct CardFixture {
    PanelsHarness harness;
    std::unique_ptr<RadioPanels> panels = harness.make(PanelViews{
        .makeMainWindow = {},
        .makeDesktopPanel = [this](RadioPanels& model) -> std::unique_ptr<QWidget> {
            return std::make_unique<DesktopCardPanel>(model, harness.store, makeDesktopSurface);
        },
        .pickImage = {},
        .showAlert = {},
    });

    DesktopCardPanel& card()
    {
        auto* panel = dynamic_cast<DesktopCardPanel*>(panels->desktopPanel());
        EXPECT_NE(panel, nullptr);
        return *panel;
    }

    // The cast to a reference throws std::bad_cast for any other kind of surface, so these tests
    // need the X11 one.
    QWidget& window() { return dynamic_cast<X11DesktopSurface&>(card().surface()).window(); }
};

} // namespace

TEST(DesktopCardPanel, FirstShowSitsInTheTopRightCornerTakingThePointerOnlyOnItsStrip)
{
    CardFixture fixture;
    fixture.panels->toggleDesktopCard();
    QWidget& window = fixture.window();

    const QRect area = available();
    // The card is 320 wide and stays 22 from the right edge, hence 342.
    EXPECT_EQ(window.geometry(), QRect(area.x() + area.width() - 342, area.y() + 24, 320, 150));
    EXPECT_TRUE(window.isVisible());
    // The input area is relative to the window, so the strip is asked for with the card at {0, 0},
    // giving {10, 3} and 300 by 34.
    EXPECT_EQ(fixture.card().surface().options().inputArea, CardPlacement::stripRect({0, 0}));
    EXPECT_EQ(window.toolTip(), "ドラッグして常駐カードを移動");
    EXPECT_EQ(window.cursor().shape(), Qt::OpenHandCursor);
}

TEST(DesktopCardPanel, HidingAndShowingKeepsThePlace)
{
    CardFixture fixture;
    fixture.harness.store.setText(originKey, "{100, 200}");
    fixture.panels->toggleDesktopCard();
    QWidget& window = fixture.window();
    EXPECT_EQ(window.pos(), QPoint(100, 200));

    fixture.panels->toggleDesktopCard();
    EXPECT_FALSE(window.isVisible());

    // A new stored place is not read again within the process.
    fixture.harness.store.setText(originKey, "{300, 300}");
    fixture.panels->toggleDesktopCard();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.pos(), QPoint(100, 200));
}

TEST(DesktopCardPanel, PressWithoutDragWritesNothingAndADragSettlesAndStores)
{
    CardFixture fixture;
    fixture.panels->toggleDesktopCard();
    QWidget& window = fixture.window();
    const QPoint start = window.pos();
    // The point (160, 20) lies inside the strip, which covers x 10 to 309 and y 3 to 36 of the
    // card.
    const QPoint grip = window.mapToGlobal(QPoint(160, 20));

    mouse(window, QEvent::MouseButtonPress, grip);
    mouse(window, QEvent::MouseButtonRelease, grip);
    // A press alone must not fix the place; with nothing stored, the default corner still applies
    // at the next start.
    EXPECT_EQ(fixture.harness.store.text(originKey), std::nullopt);
    EXPECT_EQ(window.pos(), start);

    // Dragged 400 to the left and 30 down: it follows the mouse while dragging.
    mouse(window, QEvent::MouseButtonPress, grip);
    mouse(window, QEvent::MouseMove, grip + QPoint(-200, 10));
    EXPECT_EQ(window.cursor().shape(), Qt::ClosedHandCursor);
    mouse(window, QEvent::MouseMove, grip + QPoint(-400, 30));
    // The offset counts from the press, so the two moves give -400 in all, not -600.
    EXPECT_EQ(window.pos(), start + QPoint(-400, 30));
    mouse(window, QEvent::MouseButtonRelease, grip + QPoint(-400, 30));
    EXPECT_EQ(window.cursor().shape(), Qt::OpenHandCursor);
    EXPECT_EQ(window.pos(), start + QPoint(-400, 30));
    EXPECT_EQ(fixture.harness.store.text(originKey),
              CardPlacement::originText(start + QPoint(-400, 30)));

    // Dropped partly off the right edge, it is pulled back in and the pulled-in place is stored.
    const QPoint newGrip = window.mapToGlobal(QPoint(160, 20));
    mouse(window, QEvent::MouseButtonPress, newGrip);
    mouse(window, QEvent::MouseMove, newGrip + QPoint(600, 0));
    // The last column of the available area keeps the mouse on a screen, so that screen decides
    // where the card settles. The card itself still reaches past the edge.
    const QPoint released(available().x() + available().width() - 1, newGrip.y());
    mouse(window, QEvent::MouseButtonRelease, released);
    const QPoint settled(available().x() + available().width() - 320, window.pos().y());
    EXPECT_EQ(window.pos(), settled);
    EXPECT_EQ(fixture.harness.store.text(originKey), CardPlacement::originText(settled));
}

TEST(DesktopCardPanel, AtTwiceTheUserScaleTheStoredPlaceKeepsItsSpotOnTheScreen)
{
    qputenv("QT_SCALE_FACTOR", "2");
    // A scope guard: the deleter gets the name and unsets the variable, freeing nothing, even if a
    // check leaves the test early. Being declared before the fixture, it runs after the fixture is
    // gone.
    const std::unique_ptr<const char, void (*)(const char*)> restore(
        "QT_SCALE_FACTOR", [](const char* name) { qunsetenv(name); });
    CardFixture fixture;
    fixture.harness.store.setText(originKey, "{200, 400}");
    fixture.panels->toggleDesktopCard();
    QWidget& window = fixture.window();
    // The stored place is in unscaled units: {200, 400} divided by 2 is (100, 200).
    EXPECT_EQ(window.pos(), QPoint(100, 200));

    const QPoint grip = window.mapToGlobal(QPoint(160, 20));
    mouse(window, QEvent::MouseButtonPress, grip);
    mouse(window, QEvent::MouseMove, grip + QPoint(50, 10));
    mouse(window, QEvent::MouseButtonRelease, grip + QPoint(50, 10));
    EXPECT_EQ(window.pos(), QPoint(150, 210));
    // Storing multiplies back: (150, 210) times 2 is {300, 420}.
    EXPECT_EQ(fixture.harness.store.text(originKey), "{300, 420}");
}
