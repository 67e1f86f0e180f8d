#include "DesktopCardPanel.h"

#include "CardDragHeader.h"
#include "CardPlacement.h"
#include "PanelsHarness.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

namespace {

const std::string originKey(CardPlacement::originKey);

// A mouse event on the strip as the user makes it: the pointer is really there, since the drag
// follows the global mouse position and not the event's.
void mouse(QWidget& strip, QEvent::Type type, QPoint global)
{
    QCursor::setPos(global);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(strip.mapFromGlobal(global)), QPointF(global), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(&strip, &event);
}

QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

struct CardFixture {
    PanelsHarness harness;
    std::unique_ptr<RadioPanels> panels = harness.make(PanelViews{
        .makeMainWindow = {},
        .makeDesktopPanel = [this](RadioPanels& model) -> std::unique_ptr<QWidget> {
            return std::make_unique<DesktopCardPanel>(model, harness.store);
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
};

} // namespace

TEST(DesktopCardPanel, FirstShowSitsInTheTopRightCornerWithItsStripAbove)
{
    CardFixture fixture;
    fixture.panels->toggleDesktopCard();
    DesktopCardPanel& card = fixture.card();

    const QRect area = available();
    EXPECT_EQ(card.pos(), QPoint(area.x() + area.width() - 342, area.y() + 24));
    EXPECT_EQ(card.size(), QSize(320, 150));
    EXPECT_TRUE(card.isVisible());
    EXPECT_TRUE(card.strip().isVisible());
    EXPECT_EQ(card.strip().geometry(), CardPlacement::stripRect(card.pos()));
    EXPECT_TRUE(card.windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_FALSE(card.strip().windowFlags().testFlag(Qt::WindowTransparentForInput));
}

TEST(DesktopCardPanel, HidingAndShowingKeepsThePlaceAndTheStripFollows)
{
    CardFixture fixture;
    fixture.harness.store.setText(originKey, "{100, 200}");
    fixture.panels->toggleDesktopCard();
    DesktopCardPanel& card = fixture.card();
    EXPECT_EQ(card.pos(), QPoint(100, 200));

    fixture.panels->toggleDesktopCard();
    EXPECT_FALSE(card.isVisible());
    EXPECT_FALSE(card.strip().isVisible());

    // A new stored place is not read again within the process.
    fixture.harness.store.setText(originKey, "{300, 300}");
    fixture.panels->toggleDesktopCard();
    EXPECT_TRUE(card.isVisible());
    EXPECT_TRUE(card.strip().isVisible());
    EXPECT_EQ(card.pos(), QPoint(100, 200));
    EXPECT_EQ(card.strip().pos(), QPoint(110, 203));
}

TEST(DesktopCardPanel, PressWithoutDragWritesNothingAndADragSettlesAndStores)
{
    CardFixture fixture;
    fixture.panels->toggleDesktopCard();
    DesktopCardPanel& card = fixture.card();
    QWidget& strip = card.strip();
    const QPoint start = card.pos();
    const QPoint grip = strip.mapToGlobal(QPoint(150, 17));

    mouse(strip, QEvent::MouseButtonPress, grip);
    mouse(strip, QEvent::MouseButtonRelease, grip);
    EXPECT_EQ(fixture.harness.store.text(originKey), std::nullopt);
    EXPECT_EQ(card.pos(), start);
    EXPECT_EQ(strip.cursor().shape(), Qt::OpenHandCursor);

    // Dragged 400 to the left and 30 down: it follows the mouse while dragging.
    mouse(strip, QEvent::MouseButtonPress, grip);
    mouse(strip, QEvent::MouseMove, grip + QPoint(-200, 10));
    EXPECT_EQ(strip.cursor().shape(), Qt::ClosedHandCursor);
    mouse(strip, QEvent::MouseMove, grip + QPoint(-400, 30));
    EXPECT_EQ(card.pos(), start + QPoint(-400, 30));
    EXPECT_EQ(strip.pos(), CardPlacement::stripRect(card.pos()).topLeft());
    mouse(strip, QEvent::MouseButtonRelease, grip + QPoint(-400, 30));
    EXPECT_EQ(strip.cursor().shape(), Qt::OpenHandCursor);
    EXPECT_EQ(card.pos(), start + QPoint(-400, 30));
    EXPECT_EQ(fixture.harness.store.text(originKey),
              CardPlacement::originText(start + QPoint(-400, 30)));

    // Dropped partly off the right edge, it is pulled back in and the pulled-in place is stored.
    const QPoint newGrip = strip.mapToGlobal(QPoint(150, 17));
    mouse(strip, QEvent::MouseButtonPress, newGrip);
    mouse(strip, QEvent::MouseMove, newGrip + QPoint(600, 0));
    const QPoint released(available().x() + available().width() - 1, newGrip.y());
    mouse(strip, QEvent::MouseButtonRelease, released);
    const QPoint settled(available().x() + available().width() - 320, card.pos().y());
    EXPECT_EQ(card.pos(), settled);
    EXPECT_EQ(fixture.harness.store.text(originKey), CardPlacement::originText(settled));
}
