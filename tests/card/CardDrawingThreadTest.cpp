// SPDX-License-Identifier: MIT
#include "CardDrawingThread.h"

#include "RadioCardWidget.h"
#include "WaitUntil.h"

#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

// The font files this process has mapped.
std::set<std::string> mappedFonts()
{
    // A set, because one font file can be mapped in several pieces, each with its own line in the
    // maps file. Two results can then be compared as a whole.
    std::set<std::string> fonts;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        // The path is the last field of a line, so it runs from the first slash to the end;
        // anonymous mappings have none and are skipped.
        const auto path = line.find('/');
        if (path == std::string::npos) {
            continue;
        }
        const std::string file = line.substr(path);
        if (file.ends_with(".ttc") || file.ends_with(".otf") || file.ends_with(".ttf")) {
            fonts.insert(file);
        }
    }
    return fonts;
}

// The check time is the current one, so cards made at different moments may show different
// footers. The tests therefore compare pictures drawn from one widget's content.
RadioCard liveCard()
{
    return {.reading = {.track = RadioTrack{.title = "夜明けのスター",
                                            .artist = "ミナト",
                                            .airedAt = "14:38",
                                            .artworkURL = std::nullopt},
                        .checkedAt = std::chrono::system_clock::now(),
                        .status = RadioStatus::live,
                        .detail = std::nullopt,
                        .artwork = std::nullopt},
            .station = RadioStation::jWave,
            .compact = false,
            .version = "1.2 (3)"};
}

TEST(CardDrawingThread, TheCardsFacesCloseOnceTheThreadHasEnded)
{
    // Taken before the first paint, so fonts that were mapped already do not count as the card's.
    const std::set<std::string> before = mappedFonts();
    RadioCardWidget widget;
    widget.resize(widget.sizeHint());
    widget.setCard(liveCard());
    const QImage first = widget.grab().toImage();

    CardDrawingThread& drawing = CardDrawingThread::instance();
    // These checks have to follow the grab directly: the thread ends by itself after a while,
    // which the wait below depends on.
    EXPECT_TRUE(drawing.isServing());
    EXPECT_GT(mappedFonts().size(), before.size()) << "the card's faces are open while it draws";
    EXPECT_TRUE(waitUntil([&] { return mappedFonts() == before; }));
    EXPECT_FALSE(drawing.isServing());

    // The next paint opens them again, for the same picture.
    EXPECT_EQ(widget.grab().toImage(), first);
    EXPECT_TRUE(drawing.isServing());
}

// The picture is the card as this thread would have painted it on the widget.
TEST(CardDrawingThread, TheWidgetShowsTheCardAsPaintedDirectly)
{
    for (const bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "compact" : "full");
        RadioCard card = liveCard();
        card.compact = compact;
        RadioCardWidget widget;
        widget.resize(widget.sizeHint());
        widget.setCard(card);

        QImage expected(widget.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels, so both pictures need the same clear ground before
        // they can be compared.
        expected.fill(Qt::transparent);
        {
            QPainter painter(&expected);
            // Uses the content the widget has already formatted, so both pictures carry the same
            // footer time.
            paintRadioCard(painter, QRectF(widget.rect()), widget.content(), widget.palette());
        }
        QImage shown(widget.size(), QImage::Format_ARGB32_Premultiplied);
        shown.fill(Qt::transparent);
        // The empty flags leave out the window background that render draws by default, which
        // would otherwise fill the transparent ground.
        widget.render(&shown, QPoint(), QRegion(), QWidget::RenderFlags());
        EXPECT_EQ(shown, expected);
    }
}

} // namespace
