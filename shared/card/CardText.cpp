#include "CardText.h"

#include "CardFonts.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <QFontMetricsF>
#include <QPainter>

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

// Where a line may end, by the rules of one ICU iterator: UTF-16 offsets, as QString counts.
std::vector<qsizetype> breaks(icu::BreakIterator& iterator, const QString& text)
{
    const icu::UnicodeString aliased(false, reinterpret_cast<const UChar*>(text.utf16()),
                                     static_cast<int32_t>(text.size()));
    iterator.setText(aliased);
    std::vector<qsizetype> offsets;
    for (int32_t offset = iterator.next(); offset != icu::BreakIterator::DONE;
         offset = iterator.next()) {
        offsets.push_back(offset);
    }
    return offsets;
}

// The three ways of breaking a title, best first: between phrases (the Japanese rules keep a
// word of kana and kanji whole, and Latin breaks between words); where a phrase is wider than a
// line, wherever line breaking allows; where even a word is, between any two characters.
struct BreakRules {
    std::vector<qsizetype> phrases;
    std::vector<qsizetype> lines;
    std::vector<qsizetype> characters;
};

BreakRules breakRules(const QString& text)
{
    const auto iterator = [](icu::BreakIterator* (*create)(const icu::Locale&, UErrorCode&),
                             const char* locale) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(create(icu::Locale(locale), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    };
    // Made once per thread: building an iterator loads its rules and dictionaries, and one
    // iterator cannot serve two threads at once.
    thread_local const std::unique_ptr<icu::BreakIterator> phrase =
        iterator(&icu::BreakIterator::createLineInstance, "ja@lw=phrase");
    thread_local const std::unique_ptr<icu::BreakIterator> line =
        iterator(&icu::BreakIterator::createLineInstance, "ja");
    thread_local const std::unique_ptr<icu::BreakIterator> character =
        iterator(&icu::BreakIterator::createCharacterInstance, "ja");
    BreakRules rules;
    for (const auto& [made, offsets] :
         {std::pair{phrase.get(), &rules.phrases}, std::pair{line.get(), &rules.lines},
          std::pair{character.get(), &rules.characters}}) {
        if (made != nullptr) {
            *offsets = breaks(*made, text);
        }
    }
    return rules;
}

QString withoutTrailingSpace(QString text)
{
    while (!text.isEmpty() && text.back().isSpace()) {
        text.chop(1);
    }
    return text;
}

// The farthest of the offsets after start at which the line still fits, if any.
std::optional<qsizetype> farthestFitting(const std::vector<qsizetype>& offsets, const QString& text,
                                         qsizetype start, const QFontMetricsF& metrics,
                                         double width)
{
    std::optional<qsizetype> fitting;
    for (const qsizetype offset : offsets) {
        if (offset <= start) {
            continue;
        }
        if (metrics.horizontalAdvance(withoutTrailingSpace(text.mid(start, offset - start))) >
            width) {
            break;
        }
        fitting = offset;
    }
    return fitting;
}

std::vector<TitleLine> wrapped(const QString& text, const QFont& font, double width,
                               const QPaintDevice& device)
{
    const QFontMetricsF metrics(font, &device);
    const BreakRules rules = breakRules(text);
    std::vector<TitleLine> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        std::optional<qsizetype> end;
        for (const std::vector<qsizetype>* offsets :
             {&rules.phrases, &rules.lines, &rules.characters}) {
            end = farthestFitting(*offsets, text, start, metrics, width);
            if (end) {
                break;
            }
        }
        // Not even one character fits: it goes on a line of its own.
        if (!end) {
            const auto next = std::ranges::upper_bound(rules.characters, start);
            end = next == rules.characters.end() ? text.size() : *next;
        }
        lines.push_back({withoutTrailingSpace(text.mid(start, *end - start)), start});
        start = *end;
    }
    return lines;
}

// The longest start of the text, cut between characters, that fits with an ellipsis after it; a
// space before the ellipsis goes.
QString elidedText(const QString& text, const QFontMetricsF& metrics, double width)
{
    if (metrics.horizontalAdvance(text) <= width) {
        return text;
    }
    static const QString ellipsis = QStringLiteral("\u2026");
    const std::vector<qsizetype> ends = breakRules(text).characters;
    QString fitting;
    for (const qsizetype end : ends) {
        const QString candidate = withoutTrailingSpace(text.left(end)) + ellipsis;
        if (metrics.horizontalAdvance(candidate) > width) {
            break;
        }
        fitting = candidate;
    }
    return fitting.isEmpty() ? ellipsis : fitting;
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
    text.text = elidedText(text.text, metrics, width);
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
        title.lines.push_back(elidedText(rest, QFontMetricsF(title.font, &device), width));
    }
    return title;
}

} // namespace CardText
