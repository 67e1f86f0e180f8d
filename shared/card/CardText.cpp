#include "CardText.h"

#include "CardFonts.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace CardText {

namespace {

using CardFonts::Design;
using CardFonts::lineHeight;

constexpr std::size_t titleMaximumLines = 2;
constexpr double titleMinimumScale = 0.76;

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

} // namespace

Text measured(const QString& text, const QFont& font, double size, const QPaintDevice& device)
{
    return {text, font, size, QFontMetricsF(font, &device).horizontalAdvance(text)};
}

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

double TitleBlock::height() const
{
    return static_cast<double>(lines.size()) * CardFonts::lineHeight(size);
}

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

} // namespace CardText
