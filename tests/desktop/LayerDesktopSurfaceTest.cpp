// SPDX-License-Identifier: MIT
#include "LayerDesktopSurface.h"

#include "FakeCompositor.h"
#include "WaylandDisplay.h"

#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

#include <QPainterPath>
#include <QSignalSpy>
#include <QTest>

namespace {

// What the layer shell calls them.
constexpr std::uint32_t bottomLayer = 1;
// The bits for the top (1) and left (4) edges, 5 together. A surface anchored to both is placed by
// its top and left margins.
constexpr std::uint32_t anchoredTopLeft = 1 | 4;
constexpr std::uint32_t noKeyboard = 0;

// The tests' expected numbers come from these: 120 by 60 is 240 by 120 pixels at scale 2, the
// corner radius of 20 becomes 40, and a press has to land inside the input area, x 10 to 109 and y
// 3 to 22.
DesktopSurface::Options cardOptions()
{
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, 0, 120, 60), 20, 20);
    return {
        .role = "test.card",
        .title = {},
        .size = {120, 60},
        .outline = outline,
        .inputArea = QRect(10, 3, 100, 20),
        .dragThreshold = 0,
        .cursor = Qt::OpenHandCursor,
        .dragCursor = Qt::ClosedHandCursor,
        .toolTip = {},
        .accessibleName = {},
    };
}

// A plain child-less widget paints its palette's Window colour only with autoFillBackground set,
// and the tests recognise the content by that colour.
QWidget* filled(QColor colour)
{
    auto* widget = new QWidget;
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    return widget;
}

// A compositor and a client connected to it. The output's pixels grow with the scale, so its
// logical size stays 1280 by 720: scale 2 makes 2560 by 1440 pixels. The display is null when it
// could not be opened, so a test checks it before use.
struct Session {
    explicit Session(int scale)
        : compositor(QSize(1280, 720) * scale, scale)
        , display(WaylandDisplay::open(compositor.socket().c_str()))
    {
    }

    // The compositor's view of the layer surface once it holds a picture.
    FakeCompositor::Layer shown()
    {
        // The surface can exist before its first buffer, so both are waited for. After a timeout
        // the caller gets an empty Layer, and its own checks fail without reading a missing value.
        EXPECT_TRUE(QTest::qWaitFor([this] {
            const auto layer = compositor.layer();
            return layer && !layer->picture.isNull();
        }));
        return compositor.layer().value_or(FakeCompositor::Layer{});
    }

    // Declared before the display, which connects to its socket on construction. Members are
    // destroyed in reverse, so the client disconnects while the compositor still runs.
    FakeCompositor compositor;
    std::unique_ptr<WaylandDisplay> display;
};

} // namespace

TEST(WaylandDisplay, IsOpenedOnlyWhereTheCompositorOffersTheLayerShell)
{
    // Each round's compositor is destroyed before the next is made, as a process may have only one
    // at a time.
    for (const bool offered : {true, false}) {
        FakeCompositor compositor(QSize(1280, 720), 1, offered);
        EXPECT_EQ(WaylandDisplay::offersLayerShell(compositor.socket().c_str()), offered);
        EXPECT_EQ(WaylandDisplay::open(compositor.socket().c_str()) != nullptr, offered);
    }
    EXPECT_FALSE(WaylandDisplay::offersLayerShell("pomi-no-such-display"));
}

TEST(LayerDesktopSurface, SitsOnTheBottomLayerAtItsPlaceAndDrawsAtTheOutputsScale)
{
    Session session(2);
    ASSERT_NE(session.display, nullptr);
    QWidget* content = filled(Qt::red);
    LayerDesktopSurface surface(*session.display, cardOptions(), content);
    surface.setPlace({300, 200});
    surface.show();

    const FakeCompositor::Layer layer = session.shown();
    EXPECT_EQ(layer.role, "test.card");
    EXPECT_EQ(layer.layer, bottomLayer);
    EXPECT_EQ(layer.anchor, anchoredTopLeft);
    EXPECT_EQ(layer.keyboard, noKeyboard);
    // Measured from the output's edges, whatever panels keep for themselves.
    EXPECT_EQ(layer.exclusiveZone, -1);
    EXPECT_EQ(layer.margins, QPoint(300, 200));
    EXPECT_EQ(layer.size, QSize(120, 60));
    EXPECT_EQ(layer.inputArea, QRect(10, 3, 100, 20));
    EXPECT_EQ(layer.bufferScale, 2);
    ASSERT_EQ(layer.picture.size(), QSize(240, 120));
    EXPECT_EQ(layer.picture.pixelColor(120, 60), QColor(Qt::red));
    // Cut to the outline: the corner is clear, and its edge is smooth at device pixels.
    EXPECT_EQ(layer.picture.pixelColor(1, 1).alpha(), 0);
    // The centre of the corner's arc, 20 by 20 at scale 2. Pixel (1, 1) lies about 54 pixels from
    // it, beyond the radius of 40, and so has to be clear.
    EXPECT_EQ(layer.picture.pixelColor(40, 40).alpha(), 255);
    bool smooth = false;
    // Row 6 crosses the arc near x = 18, so the scan passes from clear to opaque. A partly
    // transparent pixel between them shows an edge smoothed at the buffer's resolution, not a hard
    // mask.
    for (int x = 0; x < 40; ++x) {
        const int alpha = layer.picture.pixelColor(x, 6).alpha();
        smooth = smooth || (alpha > 0 && alpha < 255);
    }
    EXPECT_TRUE(smooth);

    // The content repaints: the surface follows without being told.
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, Qt::blue);
    content->setPalette(palette);
    EXPECT_TRUE(QTest::qWaitFor([&session] {
        const auto now = session.compositor.layer();
        return now && now->picture.pixelColor(120, 60) == QColor(Qt::blue);
    }));
}

TEST(LayerDesktopSurface, ADragFollowsThePointersTravelAndMovesOnlyTheMargins)
{
    Session session(1);
    ASSERT_NE(session.display, nullptr);
    LayerDesktopSurface surface(*session.display, cardOptions(), filled(Qt::red));
    QSignalSpy drops(&surface, &DesktopSurface::dragFinished);
    surface.setPlace({300, 200});
    surface.show();
    // Pointer events go to the live layer surface, so it has to be on show before the first is
    // sent.
    session.shown();

    session.compositor.pointerEnter({50, 10});
    session.compositor.pointerButton(BTN_LEFT, true);
    // The compositor holds the pointer for the pressed button and measures from where the
    // surface was at the press; only the travel tells where the pointer really is.
    session.compositor.pointerTravel({40, 25});
    session.compositor.pointerTravel({20, -5});
    session.compositor.pointerButton(BTN_LEFT, false);

    ASSERT_TRUE(drops.wait(2000));
    // The pointer went down at (300 + 50, 200 + 10) = (350, 210) and travelled (40 + 20, 25 - 5) =
    // (60, 20), so it is let go at (410, 230). The surface moves by the same travel, from (300,
    // 200) to (360, 220).
    EXPECT_EQ(drops.takeFirst().at(0).toPoint(), QPoint(410, 230));
    EXPECT_EQ(surface.place(), QPoint(360, 220));
    // The compositor runs on a thread of its own, so the last margins may reach it after the drop
    // is signalled here.
    EXPECT_TRUE(QTest::qWaitFor([&session] {
        const auto layer = session.compositor.layer();
        return layer && layer->margins == QPoint(360, 220);
    }));
    // Still the first surface: the drag changed its margins and did not make it anew.
    EXPECT_EQ(session.compositor.layersMade(), 1);
}

TEST(LayerDesktopSurface, HidingTakesTheSurfaceAwayAndShowingBringsItBackInPlace)
{
    Session session(1);
    ASSERT_NE(session.display, nullptr);
    LayerDesktopSurface surface(*session.display, cardOptions(), filled(Qt::red));
    surface.setPlace({300, 200});
    surface.show();
    session.shown();

    surface.hide();
    EXPECT_FALSE(surface.isShown());
    EXPECT_TRUE(QTest::qWaitFor([&session] { return !session.compositor.layer(); }));

    surface.show();
    const FakeCompositor::Layer again = session.shown();
    EXPECT_EQ(again.margins, QPoint(300, 200));
    EXPECT_EQ(again.picture.pixelColor(60, 30), QColor(Qt::red));
    // Hiding destroyed the first surface, so showing made a second, which had to be given its
    // place and picture again.
    EXPECT_EQ(session.compositor.layersMade(), 2);
}
