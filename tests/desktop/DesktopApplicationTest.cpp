// SPDX-License-Identifier: MIT
#include "DesktopApplication.h"

#include "DesktopStyle.h"

#include <cmath>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLocale>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTranslator>

namespace {

QString cancelText()
{
    QDialogButtonBox buttons(QDialogButtonBox::Cancel);
    return buttons.button(QDialogButtonBox::Cancel)->text();
}

TEST(DesktopApplication, QtsOwnTextsSpeakTheUsersLanguage)
{
    const QString english = cancelText();
    const std::unique_ptr<QTranslator> japanese = qtTranslations(QLocale(QLocale::Japanese));
    ASSERT_NE(japanese, nullptr) << "Qt's translations are not installed";
    QApplication::installTranslator(japanese.get());
    EXPECT_EQ(cancelText(), QStringLiteral("キャンセル"));
    QApplication::removeTranslator(japanese.get());
    EXPECT_EQ(cancelText(), english);

    // A language Qt has no texts for leaves them as they are.
    EXPECT_EQ(qtTranslations(QLocale(QLocale::Zulu)), nullptr);
}

TEST(DesktopApplication, EveryWindowCarriesTheProgramsIcon)
{
    auto& application = *qobject_cast<QApplication*>(QCoreApplication::instance());
    setUpDesktopApplication(application);
    // Dialogs that no one gave an icon of their own, as the gallery and the editor are.
    QDialog dialog;
    const QImage shown = dialog.windowIcon().pixmap(32, 32).toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown, programIcon().pixmap(32, 32).toImage());
    QApplication::setWindowIcon(QIcon());
}

double luminance(QColor colour)
{
    const auto channel = [](float value) {
        return value <= 0.03928f ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double contrast(QColor one, QColor other)
{
    const double first = luminance(one);
    const double second = luminance(other);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// The strongest contrast against the window anywhere in an unchecked box's indicator.
double indicatorContrast(QStyle& style, const QPalette& palette)
{
    QCheckBox box(QStringLiteral("ログイン時に起動"));
    box.setStyle(&style);
    // After the style's polish, which would otherwise give the box the style's own palette.
    box.ensurePolished();
    box.setPalette(palette);
    box.resize(box.sizeHint());
    QImage image(box.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(palette.color(QPalette::Window));
    box.render(&image, {}, {}, QWidget::DrawChildren);
    QStyleOptionButton option;
    option.initFrom(&box);
    const QRect indicator = style.subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
    double strongest = 1;
    for (int y = indicator.top(); y <= indicator.bottom(); ++y) {
        for (int x = indicator.left(); x <= indicator.right(); ++x) {
            strongest = std::max(strongest,
                                 contrast(image.pixelColor(x, y), palette.color(QPalette::Window)));
        }
    }
    return strongest;
}

TEST(DesktopApplication, UncheckedBoxesStandOutInADarkPalette)
{
    // A dark theme's colours, as the GTK platform theme passes them on.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Base, QColor(0x2d, 0x2d, 0x2d));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    for (const QString& base : {QStringLiteral("Fusion"), QStringLiteral("Windows")}) {
        SCOPED_TRACE(base.toStdString());
        DesktopStyle style(base);
        EXPECT_GE(indicatorContrast(style, dark), 3.0);
    }
    // A light palette is the style's own.
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    const QPalette light = fusion->standardPalette();
    DesktopStyle style(QStringLiteral("Fusion"));
    EXPECT_EQ(indicatorContrast(style, light), indicatorContrast(*fusion, light));
}

} // namespace
