// SPDX-License-Identifier: MIT
#include "TagSearch.h"

#include "TagText.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

namespace TagSearch {

using namespace text;

namespace {

constexpr int64_t stepsPerWorkUnit = 10'000;

// A stretch [start, end) of the text; end lies just after a ">".
struct Window {
    std::size_t start;
    std::size_t end;
};

// The stretches that can hold a match with the token in it, in text order, each computed from
// the last so that the whole walk reads the text about once. Both ends only grow from one
// window to the next.
class Windows {
public:
    Windows(const TagPattern& pattern, std::string_view text, std::size_t from)
        : m_pattern(pattern)
        , m_text(text)
        , m_from(from)
        , m_nextKey(from)
    {
    }

    bool done() const { return m_done; }

    // Where the walk through the text stands: every key before it has been looked at.
    std::size_t position() const { return m_done ? m_text.size() : m_nextKey; }

    // The next window whose key lies before `limit`; the walk stops there until asked again.
    std::optional<Window> next(std::size_t limit = npos)
    {
        while (!m_done) {
            const std::size_t key = keyFrom(m_nextKey, limit);
            if (key == npos) {
                if (limit >= m_text.size()) {
                    m_done = true;
                } else {
                    m_nextKey = std::max(m_nextKey, limit);
                }
                break;
            }
            m_nextKey = key + 1;
            const std::size_t start = tokenStart(m_pattern.token, m_text, key);
            if (start == npos || start < m_from) {
                continue;
            }
            const std::optional<Window> window =
                m_pattern.shape == Shape::quotedToken ? quotedWindow(key) : leadingWindow(start);
            if (window) {
                return window;
            }
        }
        return std::nullopt;
    }

    // How far a window still to come could overlap a stretch that ends at `end`: its key lies
    // before the returned limit, or there is none. A later window starts after the last ">"
    // before its opening quote, so with a quote between the stretch's closing ">" and the next
    // token, it starts at or after `end`; only the keys up to that quote (or up to `end`, for a
    // token that starts its match) are looked at.
    std::optional<std::size_t> joinLimit(std::size_t end) const
    {
        std::size_t limit = end;
        if (m_pattern.shape == Shape::quotedToken) {
            while (limit < m_text.size() && !isQuote(m_text[limit])) {
                ++limit;
            }
        }
        for (std::size_t at = m_nextKey;; ++at) {
            const std::size_t key = keyFrom(at, limit);
            if (key == npos) {
                return std::nullopt;
            }
            const std::size_t start = tokenStart(m_pattern.token, m_text, key);
            if (start != npos && start >= m_from &&
                (m_pattern.shape != Shape::quotedToken || opensValue(lastQuoteBefore(key)))) {
                return limit;
            }
            at = key;
        }
    }

private:
    std::size_t keyFrom(std::size_t from, std::size_t limit) const
    {
        return findPair(m_text, from, limit, m_pattern.token.key, m_pattern.token.after.front());
    }

    std::size_t lastQuoteBefore(std::size_t key) const
    {
        const std::size_t single = findLastByte(m_text, '\'', m_from, key);
        const std::size_t doubleQuote = findLastByte(m_text, '"', m_from, key);
        if (single == npos) {
            return doubleQuote;
        }
        return doubleQuote == npos ? single : std::max(single, doubleQuote);
    }

    bool opensValue(std::size_t quote) const
    {
        return quote != npos && opensValueOf(m_text, quote, m_pattern.attribute);
    }

    // "<" … quote, a quote-free run holding the key, quote … ">": the match starts after the
    // last ">" before the opening quote and ends at the first ">" after the closing one.
    std::optional<Window> quotedWindow(std::size_t key)
    {
        // The opening quote: the last one before the key.
        std::size_t openQuote = npos;
        for (std::size_t at = key; at > m_quoteFloor;) {
            --at;
            if (isQuote(m_text[at])) {
                openQuote = at;
                break;
            }
        }
        if (openQuote == npos) {
            openQuote = m_openQuote;
        }
        m_quoteFloor = key;
        if (openQuote == npos || openQuote < m_from) {
            return std::nullopt;
        }
        if (openQuote != m_openQuote) {
            const std::size_t floor = m_openQuote == npos ? m_from : m_openQuote;
            const std::size_t gt = findLastByte(m_text, '>', floor, openQuote);
            if (gt != npos) {
                m_startAfterGt = gt + 1;
            } else if (m_openQuote == npos) {
                m_startAfterGt = m_from;
            }
            m_openQuote = openQuote;
        }
        if (!opensValue(openQuote)) {
            return std::nullopt;
        }

        // The closing quote: the first one after the key.
        if (m_closeQuote == npos || m_closeQuote < key) {
            std::size_t at = key + 1;
            while (at < m_text.size() && !isQuote(m_text[at])) {
                ++at;
            }
            if (at >= m_text.size()) {
                m_done = true;
                return std::nullopt;
            }
            m_closeQuote = at;
            if (m_end == npos || m_end <= at) {
                const void* gt = std::memchr(m_text.data() + at + 1, '>', m_text.size() - at - 1);
                if (gt == nullptr) {
                    m_done = true;
                    return std::nullopt;
                }
                m_end = static_cast<std::size_t>(static_cast<const char*>(gt) - m_text.data()) + 1;
            }
        }
        return Window{m_startAfterGt, m_end};
    }

    std::optional<Window> leadingWindow(std::size_t start)
    {
        if (m_end == npos || m_end <= start) {
            const void* gt = std::memchr(m_text.data() + start, '>', m_text.size() - start);
            if (gt == nullptr) {
                m_done = true;
                return std::nullopt;
            }
            m_end = static_cast<std::size_t>(static_cast<const char*>(gt) - m_text.data()) + 1;
        }
        return Window{start, m_end};
    }

    const TagPattern& m_pattern;
    std::string_view m_text;
    std::size_t m_from;
    std::size_t m_nextKey;
    bool m_done = false;
    // Quotes before m_quoteFloor have been looked at; m_openQuote is the last of them.
    std::size_t m_quoteFloor = 0;
    std::size_t m_openQuote = npos;
    std::size_t m_startAfterGt = 0;
    std::size_t m_closeQuote = npos;
    std::size_t m_end = npos;
};

// Stretches of the text converted to UTF-16 one after another, with a quote between two of
// them: no match can reach across a quote and the ">" that ends every stretch.
class Haystack {
public:
    explicit Haystack(std::string_view text)
        : m_text(text)
    {
    }

    void append(Window window)
    {
        if (!m_pieces.empty()) {
            m_units.push_back(u'\'');
        }
        m_pieces.push_back({window.start, window.end, static_cast<int32_t>(m_units.size())});
        const std::string_view bytes = m_text.substr(window.start, window.end - window.start);
        std::size_t ascii = 0;
        while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80) {
            ++ascii;
        }
        m_units.append(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(ascii));
        if (ascii < bytes.size()) {
            const std::string_view rest = bytes.substr(ascii);
            const std::size_t offset = m_units.size();
            m_units.resize(offset + rest.size());
            int32_t length = 0;
            UErrorCode status = U_ZERO_ERROR;
            u_strFromUTF8WithSub(m_units.data() + offset, static_cast<int32_t>(rest.size()),
                                 &length, rest.data(), static_cast<int32_t>(rest.size()), 0xFFFD,
                                 nullptr, &status);
            m_units.resize(offset + static_cast<std::size_t>(U_SUCCESS(status) ? length : 0));
        }
    }

    bool empty() const { return m_pieces.empty(); }

    std::size_t length() const { return m_units.size(); }

    // The text read in place; valid while this haystack lives unchanged.
    icu::UnicodeString utf16() const
    {
        if (m_units.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
            icu::UnicodeString bogus;
            bogus.setToBogus();
            return bogus;
        }
        return icu::UnicodeString(false, m_units.data(), static_cast<int32_t>(m_units.size()));
    }

    // The byte offset in the text of a UTF-16 position that lies within a stretch.
    std::size_t byteOffset(int32_t position) const
    {
        auto piece = std::upper_bound(
            m_pieces.begin(), m_pieces.end(), position,
            [](int32_t wanted, const Piece& candidate) { return wanted < candidate.utf16Start; });
        --piece;
        std::size_t at = piece->byteStart;
        for (int32_t units = position - piece->utf16Start; units > 0 && at < piece->byteEnd;) {
            const auto lead = static_cast<unsigned char>(m_text[at]);
            const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            units -= length == 4 ? 2 : 1;
            at += length;
        }
        return at;
    }

private:
    struct Piece {
        std::size_t byteStart;
        std::size_t byteEnd;
        int32_t utf16Start;
    };

    std::string_view m_text;
    std::u16string m_units;
    std::vector<Piece> m_pieces;
};

UBool U_CALLCONV recordUnits(const void* usedUnits, int32_t units)
{
    *static_cast<int32_t*>(const_cast<void*>(usedUnits)) = units;
    return true;
}

// One run of the pattern over a haystack under what is left of the budget.
Result search(const HtmlText::CompiledPattern& compiled, const Haystack& haystack,
              int64_t& stepsLeft)
{
    if (haystack.empty()) {
        return std::nullopt;
    }
    if (stepsLeft < stepsPerWorkUnit || haystack.utf16().isBogus()) {
        return std::unexpected(HtmlText::SearchBrokeOff{});
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(compiled.pattern->matcher(haystack.utf16(), status));
    if (U_FAILURE(status) || !matcher) {
        return std::unexpected(HtmlText::SearchBrokeOff{});
    }
    int32_t usedUnits = 0;
    matcher->setTimeLimit(static_cast<int32_t>(std::min<int64_t>(
                              stepsLeft / stepsPerWorkUnit, std::numeric_limits<int32_t>::max())),
                          status);
    matcher->setMatchCallback(&recordUnits, &usedUnits, status);
    const bool found = U_SUCCESS(status) && matcher->find(status);
    // The engine counts whole units only; the length searched stands in for the rest.
    stepsLeft -= int64_t{usedUnits} * stepsPerWorkUnit + static_cast<int64_t>(haystack.length());
    if (U_FAILURE(status)) {
        return std::unexpected(HtmlText::SearchBrokeOff{});
    }
    if (!found) {
        return std::nullopt;
    }
    Match match{
        {haystack.byteOffset(matcher->start(status)), haystack.byteOffset(matcher->end(status))},
        std::nullopt};
    if (matcher->groupCount() >= 1 && matcher->start(1, status) >= 0) {
        match.group = ByteRange{haystack.byteOffset(matcher->start(1, status)),
                                haystack.byteOffset(matcher->end(1, status))};
    }
    if (U_FAILURE(status)) {
        return std::unexpected(HtmlText::SearchBrokeOff{});
    }
    return match;
}

// "TOKEN\s*>" from `from` on: the first token that only "\s" characters part from a ">".
Result closingTag(const Token& token, std::string_view text, std::size_t from)
{
    for (std::size_t at = from;;) {
        const std::size_t key = findPair(text, at, npos, token.key, token.after.front());
        if (key == npos) {
            return std::nullopt;
        }
        at = key + 1;
        const std::size_t start = tokenStart(token, text, key);
        if (start == npos || start < from) {
            continue;
        }
        const std::size_t gt = spacesEnd(text, tokenEnd(token, text, key));
        if (gt < text.size() && text[gt] == '>') {
            return Match{{start, gt + 1}, std::nullopt};
        }
    }
}

} // namespace

Result firstMatch(const TagPattern& pattern, std::string_view text, std::size_t from)
{
    if (pattern.shape == Shape::closingTag) {
        return closingTag(pattern.token, text, from);
    }
    if (pattern.reading) {
        return readTag(pattern, text, from);
    }
    const HtmlText::CompiledPattern compiled =
        HtmlText::compiledPattern(pattern.pattern, pattern.flags);
    if (compiled.outcome == HtmlText::Compiled::doesNotCompile) {
        return std::nullopt;
    }
    if (!compiled.pattern) {
        return std::unexpected(HtmlText::SearchBrokeOff{});
    }
    // The bound grows with what the engine is given to read, and all batches draw on it.
    int64_t stepsLeft = int64_t{HtmlText::workUnits(0)} * stepsPerWorkUnit;

    // Overlapping windows are joined: a match may run from one into the next. Stretches are
    // tried in batches that double in number, so that a match in the first few costs little and
    // a page of many still takes few tries. A batch also ends once its walk has gone as far
    // again as all the batches before it, so that the walk past a match costs no more than the
    // walk to it did.
    Windows windows(pattern, text, from);
    std::optional<Window> pending;
    bool pendingRead = false;
    const auto nextStretch = [&](std::size_t reach) -> std::optional<Window> {
        if (!pendingRead) {
            pending = windows.next(reach);
        }
        pendingRead = false;
        if (!pending) {
            return std::nullopt;
        }
        Window stretch = *pending;
        // The next window is looked for only where it could join this stretch, so that the
        // last stretch of a page is not followed by a walk through the rest of it.
        while (const std::optional<std::size_t> limit = windows.joinLimit(stretch.end)) {
            pending = windows.next(*limit);
            pendingRead = true;
            if (!pending || pending->start >= stretch.end) {
                pendingRead = pending.has_value();
                break;
            }
            stretch.end = std::max(stretch.end, pending->end);
            pendingRead = false;
        }
        return stretch;
    };

    constexpr std::size_t firstReach = 4096;
    for (std::size_t batch = 1;; batch *= 2) {
        const std::size_t walked = windows.position() - from;
        const std::size_t reach = windows.position() + std::max(firstReach, walked);
        Haystack haystack(text);
        for (std::size_t taken = 0; taken < batch; ++taken) {
            const auto stretch = nextStretch(reach);
            if (!stretch) {
                break;
            }
            haystack.append(*stretch);
        }
        if (haystack.empty()) {
            if (windows.done() && !pendingRead) {
                return std::nullopt;
            }
            continue;
        }
        stepsLeft +=
            (int64_t{HtmlText::workUnits(haystack.length())} - int64_t{HtmlText::workUnits(0)}) *
                stepsPerWorkUnit +
            static_cast<int64_t>(haystack.length());
        Result found = search(compiled, haystack, stepsLeft);
        if (!found || *found) {
            return found;
        }
    }
}

std::expected<std::optional<ByteRange>, HtmlText::SearchBrokeOff>
firstElement(const ElementPattern& pattern, std::string_view text)
{
    const Result open = firstMatch(pattern.open, text);
    if (!open || !*open) {
        if (!open) {
            return std::unexpected(open.error());
        }
        return std::nullopt;
    }
    const std::size_t tagEnd = (*open)->whole.end;
    // The nearest closing tag after the opening one ends the element.
    const Result close = firstMatch(pattern.close, text, (*open)->whole.start);
    if (!close || !*close) {
        if (!close) {
            return std::unexpected(close.error());
        }
        return std::nullopt;
    }
    if ((*close)->whole.start >= tagEnd) {
        return ByteRange{tagEnd, (*close)->whole.start};
    }
    const Result later = firstMatch(pattern.close, text, tagEnd);
    if (!later) {
        return std::unexpected(later.error());
    }
    if (*later) {
        return ByteRange{tagEnd, (*later)->whole.start};
    }
    // A closing tag inside the opening one's quoted value, and none after it: the pattern may
    // still match with a shorter opening tag, so the whole pattern decides, over all the text
    // from the opening tag on.
    const HtmlText::CompiledPattern whole =
        HtmlText::compiledPattern(pattern.whole, pattern.open.flags);
    if (!whole.pattern) {
        if (whole.outcome == HtmlText::Compiled::doesNotCompile) {
            return std::nullopt;
        }
        return std::unexpected(HtmlText::SearchBrokeOff{});
    }
    int64_t stepsLeft =
        int64_t{HtmlText::workUnits(text.size() - (*open)->whole.start)} * stepsPerWorkUnit;
    Haystack all(text);
    all.append({(*open)->whole.start, text.size()});
    const Result match = search(whole, all, stepsLeft);
    if (!match) {
        return std::unexpected(match.error());
    }
    if (!*match || !(*match)->group) {
        return std::optional<ByteRange>{};
    }
    return *(*match)->group;
}

ElementPattern element(std::u16string_view written, Token openingToken, Token closingToken,
                       Shape openingShape)
{
    constexpr std::u16string_view content = u"(.*?)";
    const std::size_t cut = written.find(content);
    const auto piece = [](std::u16string_view text) {
        return icu::UnicodeString(text.data(), static_cast<int32_t>(text.size()));
    };
    return {
        .whole = piece(written),
        .open = openingShape == Shape::quotedToken
                    ? tagPattern(written.substr(0, cut), HtmlText::extractionFlags, openingToken)
                    : TagPattern{piece(written.substr(0, cut)), HtmlText::extractionFlags,
                                 openingToken, openingShape},
        .close = {piece(written.substr(cut + content.size())), HtmlText::extractionFlags,
                  closingToken, Shape::closingTag},
    };
}

std::string withoutComments(std::string_view text)
{
    // Markup is full of "<" and "-", but the pair after the first byte ("!-", "->") is rare.
    const auto find = [&](std::string_view piece, std::size_t from) {
        for (std::size_t at = from + 1;; ++at) {
            at = findPair(text, at, npos, piece[1], piece[2]);
            if (at == npos) {
                return npos;
            }
            if (text.substr(at - 1).starts_with(piece)) {
                return at - 1;
            }
        }
    };
    std::string result;
    std::size_t copied = 0;
    for (std::size_t opener = find("<!--", 0); opener != npos; opener = find("<!--", copied)) {
        const std::size_t closer = find("-->", opener + 4);
        if (closer == npos) {
            break;
        }
        result.append(text.substr(copied, opener - copied));
        copied = closer + 3;
    }
    result.append(text.substr(copied));
    return result;
}

bool isBlank(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int64_t>(text.size());
    for (int64_t at = 0; at < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, at, length, c);
        if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) {
            return false;
        }
    }
    return true;
}

icu::UnicodeString utf16(std::string_view text, ByteRange range)
{
    const std::string_view bytes = text.substr(range.start, range.end - range.start);
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())));
}

std::size_t leadingCharactersLength(std::string_view text, std::size_t count)
{
    // A character is at least one byte, so a text this short has no more characters.
    if (text.size() <= count) {
        return text.size();
    }
    std::unique_ptr<icu::BreakIterator> clusters;
    UText utext = UTEXT_INITIALIZER;
    std::size_t at = 0;
    for (std::size_t taken = 0; taken < count && at < text.size(); ++taken) {
        // Between two ASCII bytes there is a boundary except inside CR LF.
        const auto unit = static_cast<unsigned char>(text[at]);
        if (unit < 0x80 &&
            (at + 1 == text.size() || static_cast<unsigned char>(text[at + 1]) < 0x80)) {
            at += unit == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
            continue;
        }
        if (!clusters) {
            UErrorCode status = U_ZERO_ERROR;
            clusters.reset(
                icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
            utext_openUTF8(&utext, text.data(), static_cast<int64_t>(text.size()), &status);
            if (U_FAILURE(status) || !clusters) {
                utext_close(&utext);
                return text.size();
            }
            clusters->setText(&utext, status);
        }
        at = static_cast<std::size_t>(clusters->following(static_cast<int32_t>(at)));
    }
    if (clusters) {
        clusters.reset();
        utext_close(&utext);
    }
    return at;
}

} // namespace TagSearch
