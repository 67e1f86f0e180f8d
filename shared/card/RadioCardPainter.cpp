#include "CardFonts.h"
#include "MusicNoteSymbol.h"
#include "RadioCard.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QTextLayout>

namespace {

using CardFonts::Design;
using CardFonts::lineAscent;
using CardFonts::lineHeight;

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
constexpr std::size_t titleMaximumLines = 2;
constexpr double titleMinimumScale = 0.76;
// The secondary style: the foreground at one reduced opacity.
constexpr double secondaryOpacity = 0.6;
// The cover placeholder: white at 9 %.
constexpr int placeholderAlpha = 23;

struct Text {
    QString text;
    QFont font;
    double size = 0;
    double width = 0;
};

Text measured(const QString& text, const QFont& font, double size, const QPaintDevice& device)
{
    return {text, font, size, QFontMetricsF(font, &device).horizontalAdvance(text)};
}

// The text cut with an ellipsis to fit width; one line never wraps.
Text elided(Text text, double width, const QPaintDevice& device)
{
    if (text.width <= width) {
        return text;
    }
    const QFontMetricsF metrics(text.font, &device);
    text.text = metrics.elidedText(text.text, Qt::ElideRight, std::max(0.0, width));
    text.width = metrics.horizontalAdvance(text.text);
    return text;
}

void drawText(QPainter& painter, const Text& text, double x, double baseline)
{
    painter.setFont(text.font);
    painter.drawText(QPointF(x, baseline), text.text);
}

struct TitleBlock {
    QFont font;
    double size = 0;
    std::vector<QString> lines;

    double height() const { return static_cast<double>(lines.size()) * lineHeight(size); }
};

struct TitleLine {
    QString text;
    qsizetype start = 0;
};

// Japanese titles break between any two characters, Latin ones between words.
std::vector<TitleLine> wrapped(const QString& text, const QFont& font, double width,
                               const QPaintDevice& device)
{
    QTextLayout layout(text, font, &device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    std::vector<TitleLine> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.push_back(
            {text.mid(line.textStart(), line.textLength()).trimmed(), line.textStart()});
    }
    layout.endLayout();
    return lines;
}

// The title at the largest size, down to 0.76 of its own, at which it fits in two lines and in
// the height it is offered; at the smallest size it is cut short with an ellipsis instead.
TitleBlock fittedTitle(const QString& text, double baseSize, double width, double maxHeight,
                       const QPaintDevice& device)
{
    const auto fontAt = [&](double size) {
        return CardFonts::font(size, QFont::Bold, Design::standard, device);
    };
    const auto fits = [&](double size) {
        const auto lines = wrapped(text, fontAt(size), width, device);
        return lines.size() <= titleMaximumLines &&
               static_cast<double>(lines.size()) * lineHeight(size) <= maxHeight + 0.01;
    };
    const auto block = [&](double size) {
        TitleBlock title{fontAt(size), size, {}};
        for (const TitleLine& line : wrapped(text, title.font, width, device)) {
            title.lines.push_back(line.text);
        }
        return title;
    };

    if (fits(baseSize)) {
        return block(baseSize);
    }
    double low = baseSize * titleMinimumScale;
    if (fits(low)) {
        double high = baseSize;
        while (high - low > 0.05) {
            const double middle = (low + high) / 2;
            (fits(middle) ? low : high) = middle;
        }
        return block(low);
    }

    TitleBlock title{fontAt(low), low, {}};
    const auto roomFor = static_cast<std::size_t>((maxHeight + 0.01) / lineHeight(low));
    const std::size_t shown = std::clamp<std::size_t>(roomFor, 1, titleMaximumLines);
    const auto lines = wrapped(text, title.font, width, device);
    for (std::size_t index = 0; index + 1 < shown && index < lines.size(); ++index) {
        title.lines.push_back(lines[index].text);
    }
    if (lines.size() >= shown) {
        const QString rest = text.mid(lines[shown - 1].start).trimmed();
        title.lines.push_back(
            QFontMetricsF(title.font, &device).elidedText(rest, Qt::ElideRight, width));
    }
    return title;
}

// A rounded square whose corners ease into the straight edges instead of meeting them with a
// sudden circular arc: each corner is one cubic that starts 1.5 radii from the corner and bulges
// as far as a circular corner of the radius would.
QPainterPath continuousRoundedSquare(const QRectF& square, double radius)
{
    const double reach = std::min(1.5 * radius, square.width() / 2);
    // The cubic's midpoint lands (reach + 3 * pull) / 8 from the corner on each axis, where a
    // circular corner's midpoint is radius * (1 - 1/sqrt(2)).
    const double pull = std::max(0.0, (8 * radius * (1 - std::sqrt(0.5)) - reach) / 3);
    const double left = square.left();
    const double top = square.top();
    const double right = square.right();
    const double bottom = square.bottom();
    QPainterPath path;
    path.moveTo(left + reach, top);
    path.lineTo(right - reach, top);
    path.cubicTo(right - pull, top, right, top + pull, right, top + reach);
    path.lineTo(right, bottom - reach);
    path.cubicTo(right, bottom - pull, right - pull, bottom, right - reach, bottom);
    path.lineTo(left + reach, bottom);
    path.cubicTo(left + pull, bottom, left, bottom - pull, left, bottom - reach);
    path.lineTo(left, top + reach);
    path.cubicTo(left, top + pull, left + pull, top, left + reach, top);
    path.closeSubpath();
    return path;
}

// The image scaled to fill the square, keeping its aspect ratio; the clip crops the overflow.
QRectF centredSquareOf(const QImage& image)
{
    const double side = std::min(image.width(), image.height());
    return {(image.width() - side) / 2, (image.height() - side) / 2, side, side};
}

void drawCover(QPainter& painter, const RadioCardContent& content, const QRectF& square,
               const QColor& secondary)
{
    const QPainterPath clip = continuousRoundedSquare(square, content.metrics.coverCornerRadius);
    if (content.cover == RadioCardCover::image) {
        painter.save();
        painter.setClipPath(clip);
        painter.drawImage(square, content.coverImage, centredSquareOf(content.coverImage));
        painter.restore();
        return;
    }
    painter.fillPath(clip, QColor(255, 255, 255, placeholderAlpha));
    painter.fillPath(musicNoteSymbol(square.center(), content.metrics.placeholderSymbolSize),
                     secondary);
}

} // namespace

void paintRadioCard(QPainter& painter, const QRectF& frame, const RadioCardContent& content,
                    const QPalette& palette)
{
    const QPaintDevice& device = *painter.device();
    const RadioCardMetrics& metrics = content.metrics;
    const double width = frame.width();

    const QColor foreground = content.foreground == RadioCardForeground::white
                                  ? QColor(Qt::white)
                                  : palette.color(QPalette::Active, QPalette::WindowText);
    QColor secondary = foreground;
    secondary.setAlphaF(foreground.alphaF() * static_cast<float>(secondaryOpacity));

    // Header and badge.
    const Text station =
        measured(content.stationName,
                 CardFonts::font(metrics.stationFontSize, QFont::Black, Design::standard, device),
                 metrics.stationFontSize, device);
    std::optional<Text> frequency;
    if (content.frequency) {
        frequency =
            measured(*content.frequency,
                     CardFonts::font(frequencyFontSize, QFont::DemiBold, Design::standard, device),
                     frequencyFontSize, device);
    }
    QFont badgeFont = CardFonts::font(badgeFontSize, QFont::DemiBold, Design::monospaced, device);
    badgeFont.setLetterSpacing(QFont::AbsoluteSpacing, badgeTracking);
    const Text badge = measured(content.badgeLabel, badgeFont, badgeFontSize, device);
    const double badgeWidth = badgeDotSide + badgeSpacing + badge.width;

    double headerSize = metrics.stationFontSize;
    if (frequency) {
        headerSize = std::max(headerSize, frequencyFontSize);
    }
    if (!content.badgeOnOwnRow) {
        headerSize = std::max(headerSize, badgeFontSize);
    }
    const double headerHeight = lineHeight(headerSize);
    const double badgeRowHeight =
        content.badgeOnOwnRow ? std::max(lineHeight(badgeFontSize), badgeDotSide) : 0;

    // Footer.
    const QFont footerFont =
        CardFonts::font(footerFontSize, QFont::Normal, Design::standard, device);
    std::optional<Text> version;
    if (content.version) {
        version = measured(*content.version, footerFont, footerFontSize, device);
    }
    std::optional<Text> footer;
    if (content.footer) {
        const double room =
            width - (version ? version->width + 2 * footerSpacing + footerMinimumGap : 0);
        footer =
            elided(measured(*content.footer, footerFont, footerFontSize, device), room, device);
    }
    const double footerHeight = lineHeight(footerFontSize);

    // The rows that keep their height, and what is left for the middle row.
    const int rows = content.badgeOnOwnRow ? 6 : 5;
    const double fixedHeight = headerHeight + (content.badgeOnOwnRow ? badgeRowHeight : 0) +
                               footerHeight + (rows - 1) * metrics.rowSpacing;
    const double middleRoom = frame.height() - fixedHeight - upperMinimumGap - lowerMinimumGap;

    // Middle row: cover, then the title, artist and aired time.
    const bool hasCover = content.cover != RadioCardCover::none;
    const double stackX = hasCover ? metrics.coverSide + metrics.middleSpacing : 0;
    const double stackWidth = std::max(1.0, width - stackX);
    std::optional<Text> artist;
    std::optional<Text> aired;
    double detailsHeight = 0;
    if (content.artist) {
        artist = elided(measured(*content.artist,
                                 CardFonts::font(metrics.artistFontSize, QFont::Medium,
                                                 Design::standard, device),
                                 metrics.artistFontSize, device),
                        stackWidth, device);
        detailsHeight += textStackSpacing + lineHeight(metrics.artistFontSize);
    }
    if (content.aired) {
        aired = elided(measured(*content.aired,
                                CardFonts::font(metrics.airedFontSize, QFont::Medium,
                                                Design::monospaced, device),
                                metrics.airedFontSize, device),
                       stackWidth, device);
        detailsHeight += textStackSpacing + lineHeight(metrics.airedFontSize);
    }
    const TitleBlock title = fittedTitle(content.title, metrics.titleFontSize, stackWidth,
                                         middleRoom - detailsHeight, device);
    const double stackHeight = title.height() + detailsHeight;
    const double middleHeight = std::max(hasCover ? metrics.coverSide : 0.0, stackHeight);

    // The two flexible gaps share what is left; when nothing is, the card overflows its frame
    // evenly at the top and bottom.
    const double excess = middleRoom - middleHeight;
    double upperGap = upperMinimumGap;
    double lowerGap = lowerMinimumGap;
    if (excess > 0) {
        const double total = excess + upperMinimumGap + lowerMinimumGap;
        upperGap = std::max(upperMinimumGap, total / 2);
        lowerGap = total - upperGap;
    }
    const double contentHeight = fixedHeight + upperGap + middleHeight + lowerGap;
    double y = frame.top() + std::min(0.0, (frame.height() - contentHeight) / 2);
    const double left = frame.left();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(foreground);

    const auto drawBadge = [&](double x, double baseline) {
        const double centre = baseline - lineAscent * badgeFontSize + lineHeight(badgeFontSize) / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(content.dotColor);
        painter.drawEllipse(QRectF(x, centre - badgeDotSide / 2, badgeDotSide, badgeDotSide));
        painter.setPen(foreground);
        drawText(painter, badge, x + badgeDotSide + badgeSpacing, baseline);
    };

    // Header: name, frequency, and the badge at the trailing edge, all on one baseline.
    const double headerBaseline = y + lineAscent * headerSize;
    const double badgeRoom =
        content.badgeOnOwnRow ? 0 : badgeWidth + headerMinimumGap + 2 * headerSpacing;
    const Text shownStation = elided(station, width - badgeRoom, device);
    drawText(painter, shownStation, left, headerBaseline);
    if (frequency) {
        const double x = left + shownStation.width + headerSpacing;
        painter.setPen(secondary);
        drawText(painter, elided(*frequency, left + width - badgeRoom - x, device), x,
                 headerBaseline);
        painter.setPen(foreground);
    }
    if (!content.badgeOnOwnRow) {
        drawBadge(left + width - badgeWidth, headerBaseline);
    }
    y += headerHeight + metrics.rowSpacing;
    if (content.badgeOnOwnRow) {
        drawBadge(left, y + (badgeRowHeight - lineHeight(badgeFontSize)) / 2 +
                            lineAscent * badgeFontSize);
        y += badgeRowHeight + metrics.rowSpacing;
    }
    y += upperGap + metrics.rowSpacing;

    // Middle row, its two parts centred on each other.
    const double middleCentre = y + middleHeight / 2;
    if (hasCover) {
        drawCover(painter, content,
                  QRectF(left, middleCentre - metrics.coverSide / 2, metrics.coverSide,
                         metrics.coverSide),
                  secondary);
    }
    double lineTop = middleCentre - stackHeight / 2;
    painter.setFont(title.font);
    for (const QString& line : title.lines) {
        painter.drawText(QPointF(left + stackX, lineTop + lineAscent * title.size), line);
        lineTop += lineHeight(title.size);
    }
    painter.setPen(secondary);
    for (const std::optional<Text>& detail : {artist, aired}) {
        if (detail) {
            lineTop += textStackSpacing;
            drawText(painter, *detail, left + stackX, lineTop + lineAscent * detail->size);
            lineTop += lineHeight(detail->size);
        }
    }
    y += middleHeight + metrics.rowSpacing + lowerGap + metrics.rowSpacing;

    // Footer: the footer text, and the version at the trailing edge at its natural width.
    const double footerBaseline = y + lineAscent * footerFontSize;
    painter.setPen(secondary);
    if (footer) {
        drawText(painter, *footer, left, footerBaseline);
    }
    if (version) {
        drawText(painter, *version, left + width - version->width, footerBaseline);
    }
    painter.restore();
}
