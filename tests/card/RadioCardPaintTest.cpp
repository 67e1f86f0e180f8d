// SPDX-License-Identifier: MIT
#include "CardBackground.h"
#include "RadioCard.h"
#include "RadioCardImage.h"

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>

namespace {

using namespace std::chrono_literals;

// Paints cards into images off screen and judges their pixels, without stored reference pictures.
// Readings pass through contentOf and radioCardImage, and small helpers then count the pixels of a
// colour, find their bounds or find the rows that hold the title. Positions known in points are
// multiplied by the scale, 2 or 4 pixels a point, to reach pixels. Comparisons leave tolerances
// for rounding and smoothed edges, so they hold without an exact match of every pixel.
const RadioTrack song{
    .title = "夜明けのスター", .artist = "ミナト", .airedAt = "14:38", .artworkURL = std::nullopt};

// The largest difference among red, green and blue, so a tolerance limits each channel by itself.
// For example (250, 10, 5) against (255, 0, 0) gives 10. Alpha is not compared, so a fully clear
// pixel counts as black here.
int distance(QRgb pixel, QColor colour)
{
    return std::max({std::abs(qRed(pixel) - colour.red()), std::abs(qGreen(pixel) - colour.green()),
                     std::abs(qBlue(pixel) - colour.blue())});
}

// Looks at the whole picture, so it only tells something about one element if nothing else on the
// card comes within the tolerance of that colour.
int count(const QImage& image, QColor colour, int tolerance)
{
    int matches = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            matches += distance(image.pixel(x, y), colour) <= tolerance ? 1 : 0;
        }
    }
    return matches;
}

QRect boundsOf(const QImage& image, QColor colour, int tolerance)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (distance(image.pixel(x, y), colour) <= tolerance) {
                // The default rectangle is null, and uniting it with another gives the other, so
                // the first match starts the bounds. Without a match the result stays null, with
                // width and height 0.
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

// A wide image in three bands, blue, magenta and green: filling a square keeps only magenta.
Bytes threeBandPng()
{
    QImage image(300, 100, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 100, 100, QColor(0, 0, 255));
    painter.fillRect(100, 0, 100, 100, QColor(255, 0, 255));
    painter.fillRect(200, 0, 100, 100, QColor(0, 255, 0));
    // Painting has to be finished before the image is read for encoding.
    painter.end();
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    // PNG loses nothing, so the bands reach the card in their exact colours and the tests can
    // search for them with a small tolerance.
    image.save(&buffer, "PNG");
    return {encoded.begin(), encoded.end()};
}

// Locale and zone stay at their defaults, so the time in the footer can differ between machines;
// the tests here do not read it.
RadioCardContent contentOf(RadioReading reading, bool compact = false,
                           WidgetRenderingMode mode = WidgetRenderingMode::fullColor)
{
    return radioCardContent({std::move(reading), RadioStation::jWave, compact, std::nullopt, mode});
}

// The check time is a fixed instant, so the picture does not change with the moment the test runs.
RadioReading liveReading(std::optional<Bytes> artwork, RadioTrack track = song)
{
    return {.track = std::move(track),
            .checkedAt = RadioTime(1'800'000'000s),
            .status = RadioStatus::live,
            .detail = std::nullopt,
            .artwork = std::move(artwork)};
}

TEST(RadioCardPaintTest, BackgroundRunsFromCornerToCornerInItsOwnSquare)
{
    QImage image(400, 100, QImage::Format_ARGB32_Premultiplied);
    // Clear to begin with, so that an alpha of 255 further down can only come from the painted
    // background.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintCardBackground(painter, QRectF(0, 0, 400, 100));
    painter.end();
    EXPECT_LE(distance(image.pixel(0, 0), QColor::fromRgbF(0.055f, 0.115f, 0.18f)), 1);
    EXPECT_LE(distance(image.pixel(399, 99), QColor::fromRgbF(0.095f, 0.2f, 0.28f)), 1);
    // The other two corners lie halfway, however wide the rectangle.
    EXPECT_LE(distance(image.pixel(399, 0), QColor(image.pixel(0, 99))), 1);
    // The mean of the two end colours, channel by channel: (0.055 + 0.095) / 2 = 0.075, (0.115 +
    // 0.2) / 2 = 0.1575 and (0.18 + 0.28) / 2 = 0.23. A gradient laid out in the 400 by 100
    // rectangle itself would not put these corners halfway.
    EXPECT_LE(distance(image.pixel(399, 0), QColor::fromRgbF(0.075f, 0.1575f, 0.23f)), 2);
    EXPECT_EQ(qAlpha(image.pixel(200, 50)), 255);

    // Cleared again, otherwise the square corners of the first painting would show through where
    // the rounded shape leaves pixels out.
    image.fill(Qt::transparent);
    painter.begin(&image);
    paintCardBackground(painter, QRectF(0, 0, 400, 100), cardBackgroundCornerRadius);
    painter.end();
    for (const QPoint corner : {QPoint(0, 0), QPoint(399, 0), QPoint(0, 99), QPoint(399, 99)}) {
        EXPECT_EQ(qAlpha(image.pixel(corner)), 0);
    }
    // The corners ease into the edges: a circular arc of the radius would already have met the
    // edge at 20 points, these meet it only at 30.
    for (const QPoint eased : {QPoint(20, 0), QPoint(0, 20), QPoint(379, 99)}) {
        EXPECT_LT(qAlpha(image.pixel(eased)), 200) << eased.x() << "," << eased.y();
    }
    // Just past the 30 points where the curve ends, measured from different corners: 31 from the
    // left or the top, and 399 - 31 = 368 from the right.
    for (const QPoint edge : {QPoint(31, 0), QPoint(0, 31), QPoint(368, 99), QPoint(0, 50)}) {
        EXPECT_EQ(qAlpha(image.pixel(edge)), 255) << edge.x() << "," << edge.y();
    }
    // As deep into the corner as a circular one: the arc's midpoint lies 5.9 points in.
    EXPECT_GT(qAlpha(image.pixel(7, 7)), 200);
    // For a radius of 20 the middle of a circular arc lies 20 × (1 - 0.707), about 5.9, in from
    // both edges. Pixel (4, 4) is therefore wholly outside the shape and (7, 7) inside it.
    EXPECT_EQ(qAlpha(image.pixel(4, 4)), 0);
}

TEST(RadioCardPaintTest, TheDotKeepsItsColourWhenTinted)
{
    // Both colours are asked from statusDotColor, so this test is about the painting keeping them;
    // their values are fixed in the content tests.
    const QColor green = statusDotColor(RadioStatus::live);
    const QColor orange = statusDotColor(RadioStatus::lastKnown);
    RadioReading earlier = liveReading(std::nullopt);
    earlier.status = RadioStatus::lastKnown;
    earlier.detail = "サーバーに接続できませんでした";
    // A 5-point dot at 4 pixels a point: about 300 pixels, less its smoothed rim.
    const int dotPixels = 150;
    for (const bool compact : {false, true}) {
        for (const WidgetRenderingMode mode :
             {WidgetRenderingMode::fullColor, WidgetRenderingMode::accented}) {
            SCOPED_TRACE(std::string(compact ? "compact" : "full") +
                         (mode == WidgetRenderingMode::accented ? ", tinted" : ""));
            const QImage live =
                radioCardImage(contentOf(liveReading(std::nullopt), compact, mode), 4);
            // Five points at scale 4 are 20 pixels across, a disc of about 314 pixels, so asking
            // for 150 leaves ample room for the rim.
            EXPECT_GE(count(live, green, 2), dotPixels);
            // The other status colour may appear nowhere on the card, not only not in the dot.
            EXPECT_EQ(count(live, orange, 2), 0);
            const QImage cached = radioCardImage(contentOf(earlier, compact, mode), 4);
            EXPECT_GE(count(cached, orange, 2), dotPixels);
            EXPECT_EQ(count(cached, green, 2), 0);
        }
    }
}

TEST(RadioCardPaintTest, CoverFillsARoundedSquareAndThePlaceholderStandsInForIt)
{
    const double scale = 2;
    const QColor magenta(255, 0, 255);
    // The picture is three times as wide as high. Scaled to fill the square and centred, it is cut
    // to its middle third, which is just the magenta band.
    const QImage withCover = radioCardImage(contentOf(liveReading(threeBandPng())), scale);
    // The square is located from the painted cover itself. The cards without a cover image are
    // later examined at the same place.
    const QRect square = boundsOf(withCover, magenta, 8);
    const int side = static_cast<int>(RadioCardMetrics::full().coverSide * scale);
    EXPECT_NEAR(square.width(), side, 1);
    EXPECT_NEAR(square.height(), side, 1);
    // Filled and cropped, not squeezed: the blue and green ends fall outside the square.
    EXPECT_EQ(count(withCover, QColor(0, 0, 255), 40), 0);
    // The tolerance is wider here than for magenta, so that blue or green slightly blended at the
    // edge would be noticed too.
    EXPECT_EQ(count(withCover, QColor(0, 255, 0), 40), 0);
    // The corners of the bounding square must show something other than the cover, which proves
    // that the cover is rounded.
    EXPECT_GT(distance(withCover.pixel(square.topLeft()), magenta), 100);
    EXPECT_GT(distance(withCover.pixel(square.bottomRight()), magenta), 100);

    // Inside the square, away from its rounded corners: lighter than the bare background where
    // the placeholder is, the bare background (or the title's letters) where no cover is.
    const int inset = static_cast<int>(RadioCardMetrics::full().coverCornerRadius * scale);
    const QRect inner = square.adjusted(inset, inset, -inset, -inset);
    // The same background without a card on it, at the same size and scale, so that pixels can be
    // compared one to one. With the device pixel ratio set, the painter works in points: 320 by
    // 150.
    const QImage background = [&] {
        QImage image(withCover.size(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintCardBackground(painter, QRectF(0, 0, 320, 150), cardBackgroundCornerRadius);
        return image;
    }();
    const auto lighterShare = [&](const QImage& image) {
        int lighter = 0;
        for (int y = inner.top(); y <= inner.bottom(); ++y) {
            for (int x = inner.left(); x <= inner.right(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                const QRgb bare = background.pixel(x, y);
                // Both red and blue must rise by at least 10, so small rounding differences from
                // the bare background do not count as lighter.
                lighter += qRed(pixel) >= qRed(bare) + 10 && qBlue(pixel) >= qBlue(bare) + 10;
            }
        }
        // Converted before the division, since dividing integers would turn any share below one
        // into 0.
        return static_cast<double>(lighter) / (inner.width() * inner.height());
    };
    const Bytes notAnImage{0x89, 'P', 'N', 'G', 0x0D, 0x0A};
    // Comparing with exactly 1.0 is sound here, because it is a number divided by itself. A single
    // pixel that is not lighter makes the check fail.
    EXPECT_EQ(lighterShare(radioCardImage(contentOf(liveReading(notAnImage)), scale)), 1.0);
    EXPECT_EQ(lighterShare(radioCardImage(contentOf(liveReading(std::nullopt)), scale)), 1.0);
    // Carries artwork that decodes, so the missing cover must come from the status and not from
    // the bytes.
    const RadioReading unavailable{.track = std::nullopt,
                                   .checkedAt = std::nullopt,
                                   .status = RadioStatus::unavailable,
                                   .detail = "取得できません",
                                   .artwork = threeBandPng()};
    EXPECT_LT(lighterShare(radioCardImage(contentOf(unavailable), scale)), 0.5);
}

// Rows of the picture, right of the cover, that hold the title's white: the header and the
// badge stand further left, and every other text is in the dimmer secondary style.
std::vector<std::pair<int, int>> titleLines(const QImage& image, int fromX)
{
    // Holds the first and last pixel row of each run of rows with white in them. A row without
    // white ends the run, so letters with an empty row inside their ink would count as two lines.
    // The titles below repeat the same two characters, which keeps their lines comparable.
    std::vector<std::pair<int, int>> lines;
    bool inLine = false;
    for (int y = 0; y < image.height(); ++y) {
        bool white = false;
        for (int x = fromX; x < image.width() && !white; ++x) {
            const QRgb pixel = image.pixel(x, y);
            white = qRed(pixel) >= 235 && qGreen(pixel) >= 235 && qBlue(pixel) >= 235;
        }
        if (white && !inLine) {
            lines.emplace_back(y, y);
        }
        if (white) {
            // Moves the end of the current run down with each further row; after the first row,
            // start and end are still equal.
            lines.back().second = y;
        }
        inLine = white;
    }
    return lines;
}

TEST(RadioCardPaintTest, ALongTitleShrinksThenStaysWithinTwoLines)
{
    const double scale = 4;
    // Column 288 at this scale. The search starts there, so white in the cover, the header or the
    // badge is not taken for the title.
    const int fromX = static_cast<int>((12 + 60) * scale);
    RadioTrack shortSong = song;
    shortSong.title = "長い長い";
    // A title short enough for one line at full size gives the reference height. Measuring it here
    // keeps the limits below independent of the font in use.
    const auto shortLines = titleLines(
        radioCardImage(contentOf(liveReading(std::nullopt, shortSong), true), scale), fromX);
    // The first line is read right after, so a different number of lines has to stop the test.
    ASSERT_EQ(shortLines.size(), 1U);
    const int fullHeight = shortLines[0].second - shortLines[0].first;

    // Eighty characters, which cannot fit in two lines even at the smallest size.
    std::string farTooLong;
    for (int index = 0; index < 40; ++index) {
        farTooLong += "長い";
    }

    // Ink heights as shares of the full-size title's: the same kanji, so their ink scales
    // with the font.
    const struct {
        // The two ranges keep the cases apart: the first title may settle anywhere between the
        // smallest and nearly the full size, while the second has to end up at about 0.76.
        const char* name;
        std::string title;
        double smallest;
        double largest;
    } rows[] = {
        {"just too long for two lines at full size", "長い長い長い長い長い長い長い長い", 0.76,
         0.95},
        {"far too long even when shrunk: cut at 0.76", farTooLong, 0.72, 0.80},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RadioTrack longSong = song;
        longSong.title = row.title;
        const QImage picture =
            radioCardImage(contentOf(liveReading(std::nullopt, longSong), true), scale);
        const auto lines = titleLines(picture, fromX);
        ASSERT_EQ(lines.size(), 2U);
        for (const auto& [top, bottom] : lines) {
            EXPECT_GE(bottom - top, row.smallest * fullHeight);
            EXPECT_LE(bottom - top, row.largest * fullHeight);
        }
        // The last 12 points above the bottom edge, 48 pixels, must stay free of title ink.
        EXPECT_LE(lines[1].second, picture.height() - 12 * scale);
        for (int y = 0; y < picture.height(); ++y) {
            // Starts at (170 - 12) × 4 = 632, where the 12-point margin at the right begins.
            for (int x = static_cast<int>((170 - 12) * scale); x < picture.width(); ++x) {
                // Ends the test at the first light pixel; otherwise one overflowing line could
                // report thousands of failures.
                ASSERT_LT(qRed(picture.pixel(x, y)), 200) << "text beyond the frame at " << x;
            }
        }
    }
}

} // namespace

TEST(RadioCardPaintTest, BothPicturesHaveSmoothRoundCornersAndClearOutside)
{
    constexpr double scale = 2;
    for (const bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "compact" : "full");
        const QImage image = radioCardImage(contentOf(liveReading(std::nullopt), compact), scale);
        const int last = image.height() - 1;
        // The four corner pixels are clear, the middle of each edge is opaque.
        for (const QPoint corner : {QPoint(0, 0), QPoint(image.width() - 1, 0), QPoint(0, last),
                                    QPoint(image.width() - 1, last)}) {
            EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << corner.x() << "," << corner.y();
        }
        EXPECT_EQ(qAlpha(image.pixel(image.width() / 2, 0)), 255);
        EXPECT_EQ(qAlpha(image.pixel(0, image.height() / 2)), 255);
        // Along the bottom-left corner's diagonal the edge is partly covered, not a step.
        int partial = 0;
        // Walks from the corner pixel up and to the right. Forty pixels are 20 points on each
        // axis, enough to cross the rounded edge, which lies about 6 points in.
        for (int i = 0; i < 40; ++i) {
            const int alpha = qAlpha(image.pixel(i, last - i));
            partial += alpha > 0 && alpha < 255;
        }
        // A hard edge would jump from 0 straight to 255 and leave no pixel in between. How many
        // there are depends on how the edge meets the pixel grid, so one is enough.
        EXPECT_GE(partial, 1);
    }
}
