// SPDX-License-Identifier: MIT
#include "WidgetEditDialog.h"

#include "WidgetKitFakes.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLayout>
#include <QListWidget>

namespace {

TEST(WidgetEditDialog, IsADialogOfOneChoiceWithRoomAroundItsRows)
{
    const FakeWidgetClock clock{std::chrono::sys_days{std::chrono::year{2026} / 12 / 22}};
    const WidgetDeclaration declaration = fakeDeclaration(std::make_shared<FakeProvider>(clock));
    WidgetEditDialog dialog(declaration.intent, {});
    dialog.show();

    const Qt::WindowFlags flags = dialog.windowFlags();
    // Only the hints it names: a window manager offers what Qt is not told to leave out.
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    // Not resizable, so no window manager offers to maximise it.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());

    const QMargins margins = dialog.layout()->contentsMargins();
    for (const int margin : {margins.left(), margins.top(), margins.right(), margins.bottom()}) {
        EXPECT_GE(margin, 16);
    }
    QListWidget& list = dialog.list();
    const int textHeight = QFontMetrics(list.font()).height();
    for (int row = 0; row < list.count(); ++row) {
        EXPECT_GE(list.visualItemRect(list.item(row)).height(), textHeight + 10);
    }
    // Every row shows without scrolling.
    EXPECT_GE(list.viewport()->height(),
              list.visualItemRect(list.item(list.count() - 1)).bottom() + 1);
}

} // namespace
