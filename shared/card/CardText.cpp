// SPDX-License-Identifier: MIT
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

enum class BreakKind { phrase, line, character };

// Where a line may end by the rules of one kind: UTF-16 offsets, as QString counts. Nothing
// where ICU cannot make the iterator.
std::vector<qsizetype> breaks(BreakKind kind, const QString& text)
{
    const auto made = [](icu::BreakIterator* (*create)(const icu::Locale&, UErrorCode&),
                         const char* locale) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> iterator(create(icu::Locale(locale), status));
        return U_SUCCESS(status) ? std::move(iterator) : nullptr;
    };
    // Made once per thread: building an iterator loads its rules and dictionaries, and one
    // iterator cannot serve two threads at once.
    thread_local const std::unique_ptr<icu::BreakIterator> iterators[] = {
        made(&icu::BreakIterator::createLineInstance, "ja@lw=phrase;lb=strict"),
        made(&icu::BreakIterator::createLineInstance, "ja@lb=strict"),
        made(&icu::BreakIterator::createCharacterInstance, "ja"),
    };
    icu::BreakIterator* iterator = iterators[static_cast<std::size_t>(kind)].get();
    if (iterator == nullptr) {
        return {};
    }
    const icu::UnicodeString aliased(false, reinterpret_cast<const UChar*>(text.utf16()),
                                     static_cast<int32_t>(text.size()));
    iterator->setText(aliased);
    std::vector<qsizetype> offsets;
    for (int32_t offset = iterator->next(); offset != icu::BreakIterator::DONE;
         offset = iterator->next()) {
        offsets.push_back(offset);
    }
    return offsets;
}

// The three ways of breaking a title, best first: between phrases (the Japanese rules keep a
// word of kana and kanji whole, and Latin breaks between words); where a phrase is wider than a
// line, wherever the strict Japanese rules allow (never before a small kana or a long vowel
// mark); where even that leaves too much, between any two characters.
struct BreakRules {
    std::vector<qsizetype> phrases;
    std::vector<qsizetype> lines;
    std::vector<qsizetype> characters;
};

BreakRules breakRules(const QString& text)
{
    return {breaks(BreakKind::phrase, text), breaks(BreakKind::line, text),
            breaks(BreakKind::character, text)};
}

QString withoutTrailingSpace(QString text)
{
    while (!text.isEmpty() && text.back().isSpace()) {
        text.chop(1);
    }
    return text;
}

// Where each offset of the text falls when it is set on one line: the text is shaped once, and
// a piece of it is as wide as the distance between its ends.
class TextOffsets {
public:
    TextOffsets(const QString& text, const QFont& font, const QPaintDevice& device)
        : m_text(text)
        , m_layout(text, font, &device)
        , m_x(static_cast<std::size_t>(text.size()) + 1)
    {
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        m_layout.setTextOption(option);
        m_layout.beginLayout();
        m_line = m_layout.createLine();
        m_layout.endLayout();
    }

    // The width of the text from start to end, spaces at its end left out.
    double width(qsizetype start, qsizetype end) const
    {
        while (end > start && m_text.at(end - 1).isSpace()) {
            --end;
        }
        return x(end) - x(start);
    }

private:
    // Asked for again and again while lines are filled, and each answer walks the line.
    double x(qsizetype offset) const
    {
        std::optional<double>& known = m_x[static_cast<std::size_t>(offset)];
        if (!known) {
            known = m_line.cursorToX(static_cast<int>(offset));
        }
        return *known;
    }

    const QString& m_text;
    QTextLayout m_layout;
    QTextLine m_line;
    mutable std::vector<std::optional<double>> m_x;
};

// The farthest of the offsets after start at which the line still fits, if any.
std::optional<qsizetype> farthestFitting(const std::vector<qsizetype>& offsets,
                                         const TextOffsets& text, qsizetype start, double width)
{
    std::optional<qsizetype> fitting;
    for (const qsizetype offset : offsets) {
        if (offset <= start) {
            continue;
        }
        if (text.width(start, offset) > width) {
            break;
        }
        fitting = offset;
    }
    return fitting;
}

std::vector<TitleLine> wrapped(const QString& text, const BreakRules& rules, const QFont& font,
                               double width, const QPaintDevice& device)
{
    const TextOffsets offsets(text, font, device);
    std::vector<TitleLine> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        std::optional<qsizetype> end;
        for (const std::vector<qsizetype>* breaks :
             {&rules.phrases, &rules.lines, &rules.characters}) {
            end = farthestFitting(*breaks, offsets, start, width);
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
QString elidedText(const QString& text, const QFont& font, double width, const QPaintDevice& device)
{
    const QFontMetricsF metrics(font, &device);
    if (metrics.horizontalAdvance(text) <= width) {
        return text;
    }
    static const QString ellipsis = QStringLiteral("\u2026");
    const double room = width - metrics.horizontalAdvance(ellipsis);
    const TextOffsets offsets(text, font, device);
    qsizetype fitting = 0;
    for (const qsizetype end : breaks(BreakKind::character, text)) {
        if (offsets.width(0, end) > room) {
            break;
        }
        fitting = end;
    }
    return withoutTrailingSpace(text.left(fitting)) + ellipsis;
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
    text.text = elidedText(text.text, text.font, width, device);
    text.width = QFontMetricsF(text.font, &device).horizontalAdvance(text.text);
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
    // Where the title may break is the same at every size.
    const BreakRules rules = breakRules(text);
    const auto fits = [&](double size) {
        const auto lines = wrapped(text, rules, fontAt(size), width, device);
        return lines.size() <= titleMaximumLines &&
               static_cast<double>(lines.size()) * lineHeight(size) <= maxHeight + 0.01;
    };
    const auto block = [&](double size) {
        TitleBlock title{fontAt(size), size, {}};
        for (const TitleLine& line : wrapped(text, rules, title.font, width, device)) {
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
    const auto lines = wrapped(text, rules, title.font, width, device);
    for (std::size_t index = 0; index + 1 < shown && index < lines.size(); ++index) {
        title.lines.push_back(lines[index].text);
    }
    if (lines.size() >= shown) {
        const QString rest = text.mid(lines[shown - 1].start).trimmed();
        title.lines.push_back(elidedText(rest, title.font, width, device));
    }
    return title;
}

} // namespace CardText
