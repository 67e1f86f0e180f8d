// SPDX-License-Identifier: MIT
#include "CardText.h"

#include "CardFonts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>

namespace {

using testing::ElementsAre;

class CardTextTest : public testing::Test {
protected:
    static constexpr double titleSize = 14;

    QImage device{1, 1, QImage::Format_ARGB32_Premultiplied};
    QFont font = CardFonts::font(titleSize, QFont::Bold, CardFonts::Design::standard, device);

    double widthOf(const QString& text) const
    {
        return QFontMetricsF(font, &device).horizontalAdvance(text);
    }

    std::vector<QString> titleLines(const QString& title, double width) const
    {
        return CardText::fittedTitle(title, titleSize, width, 1000, device).lines;
    }
};

TEST_F(CardTextTest, TitlesBreakBetweenWordsWhereTheyCan)
{
    const struct {
        const char* name;
        QString title;
        // The line is as wide as this text, a little more.
        QString widthOf;
        std::vector<QString> lines;
    } rows[] = {
        // Breaking anywhere would fill the first line with "雨上がりのス".
        {"a Japanese phrase stays whole",
         "雨上がりのステップ",
         "雨上がりのステ",
         {"雨上がりの", "ステップ"}},
        // The plain rules would begin the second line with the small "ャ".
        {"a word wider than the line breaks by the strict rules",
         "キャッチャー",
         "キャッチ",
         {"キャッ", "チャー"}},
        {"Latin breaks between words", "Coast and Harbor", "Coast and Ha", {"Coast and", "Harbor"}},
        {"a word wider than the line is broken inside", "ABCDEFGHIJ", "ABCDEF", {"ABCDEF", "GHIJ"}},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(titleLines(row.title, widthOf(row.widthOf) + 0.5), row.lines);
    }
}

TEST_F(CardTextTest, ACutTextEndsInTheEllipsisWithoutASpaceBeforeIt)
{
    // Room for "Coast " and the ellipsis, not for another letter.
    const double width = widthOf(QStringLiteral("Coast \u2026")) + 0.1;
    const CardText::Text cut = CardText::elided(
        CardText::measured(QStringLiteral("Coast Harbor"), font, titleSize, device), width, device);
    EXPECT_EQ(cut.text, QStringLiteral("Coast\u2026"));
    EXPECT_LE(cut.width, width);
}

} // namespace
