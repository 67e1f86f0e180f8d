// SPDX-License-Identifier: MIT
#include "CardFonts.h"
#include "PanelsHarness.h"
#include "RadioMainView.h"
#include "RadioMainWindow.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPushButton>

namespace {

// Every row of the view at least as tall as it asks, 16 points apart, inside 20 points of
// padding; every text as large as it needs to be shown whole.
void expectNothingCut(const RadioMainView& view)
{
    const QLayout& stack = *view.layout();
    std::optional<int> previousBottom;
    for (int index = 0; index < stack.count(); ++index) {
        const QLayoutItem& row = *stack.itemAt(index);
        // A hidden row takes no space and no gap, so previousBottom stays at the last row that
        // shows.
        if (row.isEmpty()) {
            continue;
        }
        const QRect cell = row.geometry();
        SCOPED_TRACE("row " + std::to_string(index));
        EXPECT_GE(cell.height(), row.minimumSize().height());
        EXPECT_GE(cell.width(), row.minimumSize().width());
        // QRect::bottom() is the last pixel inside the rectangle, hence the extra 1. The first row
        // at top 20 gives 20 - 19 - 1 = 0; a row at 76 after one whose bottom is 59 gives 76 - 59
        // - 1 = 16.
        EXPECT_EQ(cell.top() - previousBottom.value_or(20 - 1) - 1, previousBottom ? 16 : 0);
        EXPECT_GE(cell.left(), 20);
        // The same inclusive edge applies here: in a view 360 wide the last allowed pixel is 339.
        EXPECT_LE(cell.right(), view.width() - 20 - 1);
        previousBottom = cell.bottom();
    }
    // The last row must end exactly at the lower padding, so spare height may not gather below it.
    EXPECT_EQ(previousBottom.value_or(0), view.height() - 20 - 1);

    for (const QWidget* child : view.findChildren<QWidget*>()) {
        // findChildren also descends into the inner parts of composite widgets; only the view's
        // own visible children are measured.
        if (!child->isVisibleTo(&view) || child->parentWidget() != &view) {
            continue;
        }
        SCOPED_TRACE(child->metaObject()->className());
        const auto* label = qobject_cast<const QLabel*>(child);
        if (label != nullptr) {
            SCOPED_TRACE(label->text().toStdString());
        }
        // A wrapped label's height depends on the width it was given, so it is asked for that
        // width; the size hint assumes a width of its own.
        if (label != nullptr && label->wordWrap()) {
            EXPECT_GE(child->height(), child->heightForWidth(child->width()));
        } else {
            EXPECT_GE(child->width(), child->sizeHint().width());
            EXPECT_GE(child->height(), child->sizeHint().height());
        }
    }
}

TEST(MainWindowLayout, GapsHoldAndNoTextIsCutInEveryDesktopFont)
{
    // The font belongs to the whole application, so it is put back after each round for the next
    // one and for other tests.
    const QFont original = QApplication::font();

    const struct {
        const char* name;
        QString family;
        double points;
    } fonts[] = {
        {"Qt's own", {}, 0},
        {"Japanese face at 11 pt", QStringLiteral("Noto Sans CJK JP"), 11},
        {"Japanese face at 14 pt", QStringLiteral("Noto Sans CJK JP"), 14},
        {"Latin face at 14 pt", QStringLiteral("DejaVu Sans"), 14},
    };

    for (const auto& font : fonts) {
        SCOPED_TRACE(font.name);
        if (!font.family.isEmpty()) {
            QFont desktop(font.family);
            desktop.setPointSizeF(font.points);
            QApplication::setFont(desktop);
        }
        // Built after the font is set, so that the window's widgets start out with it.
        PanelsHarness harness;
        std::unique_ptr<RadioPanels> panels = harness.make(PanelViews{
            .makeMainWindow = [](RadioPanels& model) -> std::unique_ptr<QWidget> {
                return std::make_unique<RadioMainWindow>(model, RadioMenuParts{});
            },
            .makeDesktopPanel = {},
            .pickImage = {},
            .showAlert = {},
        });
        panels->openMainWindow();
        // On J-WAVE first; TOKYO FM's live song then brings the cover menu, one row more, to
        // the open window.
        for (const RadioStation station : {RadioStation::jWave, RadioStation::tokyoFM}) {
            SCOPED_TRACE(rawValue(station));
            panels->selectStation(station);
            QCoreApplication::processEvents();
            // finishFetches() runs the queued jobs in this thread and delivers their results.
            // Handling a result may queue another fetch, so this goes on until the queue stays
            // empty and the layout has settled.
            while (!harness.jobs.empty()) {
                harness.finishFetches();
                QCoreApplication::processEvents();
            }
            auto* window = dynamic_cast<RadioMainWindow*>(panels->mainWindow());
            ASSERT_NE(window, nullptr);
            const RadioMainView& view = window->view();
            // Nothing is queued in the scripted source, so both stations get a live song; only
            // TOKYO FM shows the button.
            EXPECT_EQ(view.coverButton().isVisible(), station == RadioStation::tokyoFM);
            EXPECT_GE(view.width(), 360);
            EXPECT_GE(window->height(), window->menuBar()->height() + view.height());
            expectNothingCut(view);
        }
        QApplication::setFont(original);
    }
}

TEST(MainWindowLayout, TheVersionIsSetInTheWidgetsFaceWithDigitsOfOneWidth)
{
    PanelsHarness harness;
    const std::unique_ptr<RadioPanels> panels = harness.make();
    RadioMainView view(*panels);
    const QFont version = view.versionLabel().font();
    // Serves only as the paint device the font is made for; nothing is drawn on it.
    const QImage widget(1, 1, QImage::Format_ARGB32_Premultiplied);
    // The face the card gives the widget's version.
    const QFont card = CardFonts::font(9, QFont::Normal, CardFonts::Design::standard, widget);
    // QFontInfo tells the face really in use after substitution, where QFont would only repeat the
    // one asked for.
    EXPECT_EQ(QFontInfo(version).family(), QFontInfo(card).family());
    const QFontMetricsF metrics(version);
    // With every digit as wide as 0, the version's width does not depend on which digits it holds.
    for (const QChar digit : QStringLiteral("123456789")) {
        EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(digit), metrics.horizontalAdvance(u'0'));
    }
}

} // namespace
