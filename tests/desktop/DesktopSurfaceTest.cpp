// SPDX-License-Identifier: MIT
#include "X11DesktopSurface.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPalette>
#include <QSignalSpy>

namespace {

// Drives a real X11DesktopSurface on Qt's offscreen platform with synthetic mouse events and
// checks its window flags, clicks, drags, menu requests and rounded corners. The options describe
// a 320 by 150 surface that takes the pointer only in a strip near its top, with the drag
// threshold left to each test. The helper shows the surface at (400, 300), turns local places into
// global ones and records the signals, so most tests are a few events followed by counts.
DesktopSurface::Options stripOptions(int threshold)
{
    return {
        .role = "test.surface",
        .title = {},
        .size = {320, 150},
        .outline = {},
        .inputArea = QRect(10, 3, 300, 34),
        .dragThreshold = threshold,
        .cursor = Qt::OpenHandCursor,
        .dragCursor = Qt::ClosedHandCursor,
        .toolTip = {},
        .accessibleName = {},
    };
}

struct Surface {
    explicit Surface(int threshold = 0)
        : surface(stripOptions(threshold), new QWidget)
    {
        surface.setPlace({400, 300});
        surface.show();
    }

    // At a place in the surface, as the window system delivers it.
    void mouse(QEvent::Type type, QPoint local, Qt::MouseButton button = Qt::LeftButton)
    {
        // Uses the place at the time of the event, so after a drag the same local point means
        // another global one.
        const QPoint global = surface.place() + local;
        // Qt names the changed button only on press and release; a move reports none but still
        // lists the held one.
        const Qt::MouseButton changed = type == QEvent::MouseMove ? Qt::NoButton : button;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
        QMouseEvent event(type, QPointF(local), QPointF(global), changed, held, Qt::NoModifier);
        // sendEvent delivers at once, so callers can check the result on the next line.
        QApplication::sendEvent(&surface.window(), &event);
    }

    Qt::CursorShape cursor() const { return surface.window().cursor().shape(); }

    X11DesktopSurface surface;
    // The spies connect to the surface and must therefore be declared after it.
    QSignalSpy clicks{&surface, &DesktopSurface::clicked};
    QSignalSpy drops{&surface, &DesktopSurface::dragFinished};
    QSignalSpy menus{&surface, &DesktopSurface::contextMenuRequested};
};

} // namespace

TEST(X11DesktopSurface, IsAFramelessNormalWindowKeptBelowThatNeverTakesFocus)
{
    Surface test;
    const QWidget& window = test.surface.window();
    // A tool window would be typed utility and made transient for the program's leader.
    EXPECT_EQ(window.windowType(), Qt::Window);
    EXPECT_TRUE(window.windowFlags().testFlags(
        Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint | Qt::WindowDoesNotAcceptFocus));
    // Closing the other windows may end the program even while this one is open.
    EXPECT_FALSE(window.testAttribute(Qt::WA_QuitOnClose));
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(window.geometry(), QRect(400, 300, 320, 150));
    EXPECT_EQ(test.surface.content().parentWidget(), &window);
}

TEST(X11DesktopSurface, APressAndReleaseIsAClickAndMovesNothing)
{
    // Even with threshold 0 a press that does not move stays a click.
    for (int threshold : {0, 4}) {
        SCOPED_TRACE(threshold);
        Surface test(threshold);
        test.mouse(QEvent::MouseButtonPress, {150, 17});
        test.mouse(QEvent::MouseButtonRelease, {150, 17});
        EXPECT_EQ(test.clicks.count(), 1);
        EXPECT_EQ(test.drops.count(), 0);
        EXPECT_EQ(test.surface.place(), QPoint(400, 300));
        EXPECT_EQ(test.cursor(), Qt::OpenHandCursor);
    }
}

// The press at local (150, 17) is global (550, 317). The long move ends at (350, 327), which is
// (-200, 10) away, so the surface goes from (400, 300) to (200, 310) whether or not the first
// small step had already moved it.
TEST(X11DesktopSurface, ADragFollowsThePointerFromWhereItWentDown)
{
    const struct {
        int threshold;
        QPoint firstStep;
        // Where the surface is after the first small step.
        QPoint afterFirst;
    } rows[] = {
        // The card's strip: any move is a drag.
        {0, {2, 1}, {402, 301}},
        // A widget: a small wobble is still a click in the making.
        {4, {2, 1}, {400, 300}},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.threshold);
        Surface test(row.threshold);
        const QPoint grip(150, 17);
        test.mouse(QEvent::MouseButtonPress, grip);
        test.mouse(QEvent::MouseMove, grip + row.firstStep);
        EXPECT_EQ(test.surface.place(), row.afterFirst);
        // Each event's place is relative to the surface where it is now, as the window system
        // reports it while the surface moves under the pointer.
        test.mouse(QEvent::MouseMove,
                   grip + QPoint(-200, 10) - (test.surface.place() - QPoint(400, 300)));
        EXPECT_EQ(test.surface.place(), QPoint(200, 310));
        EXPECT_EQ(test.cursor(), Qt::ClosedHandCursor);
        test.mouse(QEvent::MouseButtonRelease, grip);
        EXPECT_EQ(test.clicks.count(), 0);
        ASSERT_EQ(test.drops.count(), 1);
        // The signal carries the pointer's global place, (350, 327), not the surface's corner.
        EXPECT_EQ(test.drops.front().front().toPoint(), QPoint(200, 310) + grip);
        EXPECT_EQ(test.cursor(), Qt::OpenHandCursor);
    }
}

// The strip covers y from 3 to 36, so a press at y 100 misses it and one at (20, 20) hits it.
TEST(X11DesktopSurface, OnlyTheInputAreaTakesThePointerAndTheRightButtonAsksForTheMenu)
{
    Surface test;
    // Below the strip: the click is the desktop's.
    test.mouse(QEvent::MouseButtonPress, {150, 100});
    test.mouse(QEvent::MouseMove, {250, 120});
    test.mouse(QEvent::MouseButtonRelease, {250, 120});
    EXPECT_EQ(test.surface.place(), QPoint(400, 300));
    // One sum suffices, as counts cannot be negative.
    EXPECT_EQ(test.clicks.count() + test.drops.count() + test.menus.count(), 0);

    test.mouse(QEvent::MouseButtonPress, {20, 20}, Qt::RightButton);
    test.mouse(QEvent::MouseButtonRelease, {20, 20}, Qt::RightButton);
    ASSERT_EQ(test.menus.count(), 1);
    EXPECT_EQ(test.menus.front().front().toPoint(), QPoint(420, 320));
    EXPECT_EQ(test.clicks.count(), 0);
}

TEST(X11DesktopSurface, WithACompositorTheCornersAreClearWithASmoothEdge)
{
    auto* content = new QWidget;
    // The content paints its whole rectangle red, corners included, so clear corners can only come
    // from the outline.
    content->setAutoFillBackground(true);
    content->setPalette(QPalette(Qt::red));
    DesktopSurface::Options options = stripOptions(0);
    options.outline.addRoundedRect(QRectF(0, 0, 320, 150), 20, 20);
    X11DesktopSurface surface(options, content);
    surface.show();
    // The offscreen platform composites, as a desktop with a compositor does.
    ASSERT_FALSE(surface.cutByShape());

    const QImage image = surface.window().grab().toImage();
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(319, 149)), 0);
    EXPECT_EQ(image.pixel(160, 75), QColor(Qt::red).rgb());
    // Walks diagonally inwards from the bottom left corner, (0, 149) to (19, 130). With radius 20
    // the arc is crossed about 5.9 pixels in, where a smooth edge leaves an alpha between 0 and
    // 255; a hard cut would leave none.
    int partial = 0;
    for (int i = 0; i < 20; ++i) {
        const int alpha = qAlpha(image.pixel(i, 149 - i));
        partial += alpha > 0 && alpha < 255;
    }
    EXPECT_GE(partial, 1);
}
