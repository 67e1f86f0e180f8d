// SPDX-License-Identifier: MIT
#include "CardBackground.h"
#include "CardFonts.h"
#include "CardText.h"
#include "MusicNoteSymbol.h"
#include "RadioCard.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace {

using CardFonts::Design;
using CardFonts::lineAscent;
using CardFonts::lineHeight;
using CardText::drawText;
using CardText::elided;
using CardText::fittedTitle;
using CardText::measured;
using CardText::Text;
using CardText::TitleBlock;

// Lays out and paints the card in two passes. First header, footer and middle are measured without
// drawing, texts being cut to the width they may take; the heights of header and footer decide how
// much room the middle gets, and the title is fitted to what is left of it. Then the measured
// structures are drawn from top to bottom along a running y. Measuring and drawing share the
// spacing constants below, so a gap changed in one pass must change in the other too.
constexpr double headerSpacing = 6;
constexpr double headerMinimumGap = 5;
constexpr double badgeDotSide = 5;
constexpr double badgeSpacing = 4;
constexpr double badgeFontSize = 8;
constexpr double badgeTracking = 0.2;
constexpr double frequencyFontSize = 10;
constexpr double textStackSpacing = 3;
constexpr double footerFontSize = 9;
constexpr double footerSpacing = 4;
constexpr double footerMinimumGap = 2;
constexpr double upperMinimumGap = 2;
constexpr double lowerMinimumGap = 1;
// The secondary style: the foreground at one reduced opacity.
constexpr double secondaryOpacity = 0.6;
// The cover placeholder: white at 9 %.
constexpr int placeholderAlpha = 23;

// The image scaled to fill the square, keeping its aspect ratio; the clip crops the overflow.
QRectF centredSquareOf(const QImage& image)
{
    // The source rectangle is in image pixels: a 300 × 200 image gives side 200 at (50, 0). Being
    // square like its target, it is scaled without distortion.
    const double side = std::min(image.width(), image.height());
    return {(image.width() - side) / 2, (image.height() - side) / 2, side, side};
}

void drawCover(QPainter& painter, const RadioCardContent& content, const QRectF& square,
               const QColor& secondary)
{
    const QPainterPath clip = continuousRoundedRect(square, content.metrics.coverCornerRadius);
    if (content.cover == RadioCardCover::image) {
        // The clip has to be undone by restore, or the texts drawn after the cover would be cut to
        // its outline.
        painter.save();
        painter.setClipPath(clip);
        painter.drawImage(square, content.coverImage, centredSquareOf(content.coverImage));
        painter.restore();
        return;
    }
    // Reached for each cover kind but image; drawMiddle keeps none away, so a card without a cover
    // gets no placeholder.
    painter.fillPath(clip, QColor(255, 255, 255, placeholderAlpha));
    painter.fillPath(musicNoteSymbol(square.center(), content.metrics.placeholderSymbolSize),
                     secondary);
}

struct Colours {
    QColor foreground;
    QColor secondary;
};

// Takes the palette's Active group by name, so a tinted card keeps its colour when the palette's
// current group is another one.
Colours coloursOf(const RadioCardContent& content, const QPalette& palette)
{
    const QColor foreground = content.foreground == RadioCardForeground::white
                                  ? QColor(Qt::white)
                                  : palette.color(QPalette::Active, QPalette::WindowText);
    QColor secondary = foreground;
    // The opacity multiplies the foreground's own alpha: a foreground at 0.85 gives a secondary
    // colour at 0.51, not 0.6.
    secondary.setAlphaF(foreground.alphaF() * static_cast<float>(secondaryOpacity));
    return {foreground, secondary};
}

// The station's name and frequency, and the badge beside them or on its own row below.
struct Header {
    Text station;
    std::optional<Text> frequency;
    Text badge;
    double badgeWidth = 0;
    // The largest font on the header's shared baseline.
    double size = 0;
    double height = 0;
    double badgeRowHeight = 0;
};

// Width is given out by priority: the badge keeps its natural width, the station name is cut to
// what the badge leaves, and the frequency gets the remainder. The order of the steps follows from
// that, as each needs the widths measured before it.
Header measuredHeader(const RadioCardContent& content, double width, const QPaintDevice& device)
{
    const RadioCardMetrics& metrics = content.metrics;
    Header header;
    QFont badgeFont = CardFonts::font(badgeFontSize, QFont::DemiBold, Design::monospaced, device);
    badgeFont.setLetterSpacing(QFont::AbsoluteSpacing, badgeTracking);
    header.badge = measured(content.badgeLabel, badgeFont, badgeFontSize, device);
    header.badgeWidth = badgeDotSide + badgeSpacing + header.badge.width;

    // In the full layout a flexible gap of at least 5 stands before the badge with a spacing of 6
    // on either side, so the badge takes its own width plus 17. On its own row it takes nothing
    // from the name.
    const double badgeRoom =
        content.badgeOnOwnRow ? 0 : header.badgeWidth + headerMinimumGap + 2 * headerSpacing;
    header.station = elided(
        measured(content.stationName,
                 CardFonts::font(metrics.stationFontSize, QFont::Black, Design::standard, device),
                 metrics.stationFontSize, device),
        width - badgeRoom, device);
    header.size = metrics.stationFontSize;
    if (content.frequency) {
        // Uses the width of the name after it was cut, so a short name leaves the frequency more
        // room.
        const double room = width - badgeRoom - header.station.width - headerSpacing;
        header.frequency = elided(
            measured(*content.frequency,
                     CardFonts::font(frequencyFontSize, QFont::DemiBold, Design::standard, device),
                     frequencyFontSize, device),
            room, device);
        header.size = std::max(header.size, frequencyFontSize);
    }
    // A badge on its own row has a height of its own and stays out of the shared baseline;
    // otherwise its font counts towards the largest size, from which the header's height comes.
    if (content.badgeOnOwnRow) {
        header.badgeRowHeight = std::max(lineHeight(badgeFontSize), badgeDotSide);
    } else {
        header.size = std::max(header.size, badgeFontSize);
    }
    header.height = lineHeight(header.size);
    return header;
}

// The footer text, cut to leave room for the version, which keeps its natural width.
struct Footer {
    std::optional<Text> text;
    std::optional<Text> version;
    double height = lineHeight(footerFontSize);
};

// The version is measured first because its width decides where the footer text is cut: the text
// gives up that width plus 10, two spacings of 4 and the minimum gap of 2. Without a version it
// may use the full width.
Footer measuredFooter(const RadioCardContent& content, double width, const QPaintDevice& device)
{
    const QFont font = CardFonts::font(footerFontSize, QFont::Normal, Design::standard, device);
    Footer footer;
    if (content.version) {
        footer.version = measured(*content.version, font, footerFontSize, device);
    }
    if (content.footer) {
        const double room =
            width -
            (footer.version ? footer.version->width + 2 * footerSpacing + footerMinimumGap : 0);
        footer.text = elided(measured(*content.footer, font, footerFontSize, device), room, device);
    }
    return footer;
}

// The cover and the stack of title, artist and aired time beside it.
struct Middle {
    bool hasCover = false;
    // Distance of the text stack from the card's left edge, 0 when there is no cover.
    double stackX = 0;
    TitleBlock title;
    std::optional<Text> artist;
    std::optional<Text> aired;
    // Kept apart from height, which is the larger of cover and stack: drawMiddle needs the stack's
    // own height to centre it beside a taller cover.
    double stackHeight = 0;
    double height = 0;
};

// The title takes what room the artist and aired time leave it.
Middle measuredMiddle(const RadioCardContent& content, double width, double room,
                      const QPaintDevice& device)
{
    const RadioCardMetrics& metrics = content.metrics;
    Middle middle;
    middle.hasCover = content.cover != RadioCardCover::none;
    middle.stackX = middle.hasCover ? metrics.coverSide + metrics.middleSpacing : 0;
    // Keeps the width positive even when the cover and its spacing use up the whole row.
    const double stackWidth = std::max(1.0, width - middle.stackX);
    double detailsHeight = 0;
    // Besides returning the cut line, this adds the line and the spacing above it to
    // detailsHeight. Both calls must therefore come before the title is fitted, which subtracts
    // that sum. An absent text adds nothing, so its room goes to the title.
    const auto detail = [&](const std::optional<QString>& text, double size, Design design) {
        std::optional<Text> line;
        if (text) {
            line = elided(
                measured(*text, CardFonts::font(size, QFont::Medium, design, device), size, device),
                stackWidth, device);
            detailsHeight += textStackSpacing + lineHeight(size);
        }
        return line;
    };
    middle.artist = detail(content.artist, metrics.artistFontSize, Design::standard);
    middle.aired = detail(content.aired, metrics.airedFontSize, Design::monospaced);
    middle.title =
        fittedTitle(content.title, metrics.titleFontSize, stackWidth, room - detailsHeight, device);
    middle.stackHeight = middle.title.height() + detailsHeight;
    middle.height = std::max(middle.hasCover ? metrics.coverSide : 0.0, middle.stackHeight);
    return middle;
}

// The dot centred on the label's line, the label on the baseline it is given.
void drawBadge(QPainter& painter, const Header& header, const RadioCardContent& content,
               const Colours& colours, double x, double baseline)
{
    // Baseline minus ascent is the top of the label's line, and half a line height below that is
    // its middle, where the dot is centred.
    const double centre = baseline - lineAscent * badgeFontSize + lineHeight(badgeFontSize) / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(content.dotColor);
    painter.drawEllipse(QRectF(x, centre - badgeDotSide / 2, badgeDotSide, badgeDotSide));
    painter.setPen(colours.foreground);
    drawText(painter, header.badge, x + badgeDotSide + badgeSpacing, baseline);
}

// Name, frequency and (in the full layout) the badge at the trailing edge, on one baseline.
void drawHeader(QPainter& painter, const Header& header, const RadioCardContent& content,
                const Colours& colours, const QRectF& frame, double top)
{
    // The baseline is set by the largest font in the row, so smaller texts share it and still stay
    // below top.
    const double baseline = top + lineAscent * header.size;
    painter.setPen(colours.foreground);
    drawText(painter, header.station, frame.left(), baseline);
    if (header.frequency) {
        painter.setPen(colours.secondary);
        drawText(painter, *header.frequency, frame.left() + header.station.width + headerSpacing,
                 baseline);
    }
    if (!content.badgeOnOwnRow) {
        drawBadge(painter, header, content, colours, frame.right() - header.badgeWidth, baseline);
    }
}

// The cover and the text stack, centred on each other around centre.
void drawMiddle(QPainter& painter, const Middle& middle, const RadioCardContent& content,
                const Colours& colours, double left, double centre)
{
    const double side = content.metrics.coverSide;
    if (middle.hasCover) {
        drawCover(painter, content, QRectF(left, centre - side / 2, side, side), colours.secondary);
    }
    const double x = left + middle.stackX;
    // Cover and stack are each centred on the same line, so either may be the taller one without
    // moving the other.
    double top = centre - middle.stackHeight / 2;
    painter.setPen(colours.foreground);
    painter.setFont(middle.title.font);
    // Each line moves top down by one line height, so the loop ends where the details begin.
    for (const QString& line : middle.title.lines) {
        painter.drawText(QPointF(x, top + lineAscent * middle.title.size), line);
        top += lineHeight(middle.title.size);
    }
    painter.setPen(colours.secondary);
    // Same order and same spacing above each detail as in measuredMiddle; a difference here would
    // push the stack off its measured height.
    for (const std::optional<Text>& detail : {middle.artist, middle.aired}) {
        if (detail) {
            top += textStackSpacing;
            drawText(painter, *detail, x, top + lineAscent * detail->size);
            top += lineHeight(detail->size);
        }
    }
}

// The text starts at the left edge and the version ends at the right one. Nothing is cut here;
// measuredFooter has already shortened the text to make room.
void drawFooter(QPainter& painter, const Footer& footer, const Colours& colours,
                const QRectF& frame, double top)
{
    const double baseline = top + lineAscent * footerFontSize;
    painter.setPen(colours.secondary);
    if (footer.text) {
        drawText(painter, *footer.text, frame.left(), baseline);
    }
    if (footer.version) {
        drawText(painter, *footer.version, frame.right() - footer.version->width, baseline);
    }
}

} // namespace

// The card is a column: header, [badge], a flexible gap, the middle row, a flexible gap, footer,
// with the row spacing between each two. The middle row takes what room it needs first; the two
// gaps share the rest.
void paintRadioCard(QPainter& painter, const QRectF& frame, const RadioCardContent& content,
                    const QPalette& palette)
{
    // The painter must already be active on a device, as the texts are measured for that device
    // before anything is drawn.
    const QPaintDevice& device = *painter.device();
    const double spacing = content.metrics.rowSpacing;
    const Header header = measuredHeader(content, frame.width(), device);
    const Footer footer = measuredFooter(content, frame.width(), device);

    // Header, gap, middle, gap and footer make five rows, the badge's own row a sixth. The gaps
    // count as rows, so there are four or five spacings; the heights of gaps and middle are not
    // part of fixedHeight.
    const int rows = content.badgeOnOwnRow ? 6 : 5;
    const double fixedHeight =
        header.height + header.badgeRowHeight + footer.height + (rows - 1) * spacing;
    // Both minimum gaps are held back first, so the title cannot be fitted into them.
    const double middleRoom = frame.height() - fixedHeight - upperMinimumGap - lowerMinimumGap;
    const Middle middle = measuredMiddle(content, frame.width(), middleRoom, device);

    // When nothing is left for the gaps, the card overflows its frame evenly at top and bottom.
    const double excess = middleRoom - middle.height;
    double upperGap = upperMinimumGap;
    double lowerGap = lowerMinimumGap;
    if (excess > 0) {
        // The gaps are split evenly unless the upper one would fall below its minimum. An excess
        // of 17 makes a total of 20 and gaps of 10 and 10; an excess of 0.5 makes 3.5, so the
        // upper gap is raised to 2 and the lower gets 1.5.
        const double total = excess + upperMinimumGap + lowerMinimumGap;
        upperGap = std::max(upperMinimumGap, total / 2);
        lowerGap = total - upperGap;
    }
    const double contentHeight = fixedHeight + upperGap + middle.height + lowerGap;
    // With room to spare the gaps fill the frame exactly and y is its top. If the middle is 10 too
    // tall, the content is 10 higher than the frame and y starts 5 above it.
    double y = frame.top() + std::min(0.0, (frame.height() - contentHeight) / 2);

    // The drawing functions change pen, brush, font and render hints freely; the caller gets its
    // own back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const Colours colours = coloursOf(content, palette);

    drawHeader(painter, header, content, colours, frame, y);
    y += header.height + spacing;
    if (content.badgeOnOwnRow) {
        // Centres the label's line in the badge row, then goes down by the ascent, because
        // drawBadge expects a baseline.
        drawBadge(painter, header, content, colours, frame.left(),
                  y + (header.badgeRowHeight - lineHeight(badgeFontSize)) / 2 +
                      lineAscent * badgeFontSize);
        y += header.badgeRowHeight + spacing;
    }
    // The gap is a row like the others, so a spacing follows it as well as the one already added
    // above it.
    y += upperGap + spacing;
    drawMiddle(painter, middle, content, colours, frame.left(), y + middle.height / 2);
    y += middle.height + spacing + lowerGap + spacing;
    drawFooter(painter, footer, colours, frame, y);
    painter.restore();
}
