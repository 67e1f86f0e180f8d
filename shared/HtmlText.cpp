// SPDX-License-Identifier: MIT
#include "HtmlText.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <simdjson.h>
#include <string_view>
#include <vector>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace HtmlText {

namespace {

// ICU counts match work in units of 10,000 engine steps; here a unit takes 0.1 to 1.5 ms,
// depending on the pattern. Linear work costs the engine well under one counted step per code
// unit it reads (a page of nothing but tags that each must be tried needs about one), so a
// bound of one unit per 5,000 code units searched lets any page up to the page cap finish,
// while a pattern that runs away over a long text (every one of its starts reads the rest of the
// text) gives up after a small multiple of one pass. A floor of 100 units keeps short texts from
// giving up on ordinary work. The bound covers one whole operation (all the matches of a
// replacement), since ICU only restarts its count when the matcher is reset.
constexpr int32_t baseWorkUnits = 100;
constexpr std::size_t codeUnitsPerWorkUnit = 5'000;
constexpr int64_t stepsPerWorkUnit = 10'000;

struct NamedReference {
    std::u16string_view name;
    char16_t replacement;
};

constexpr std::array<NamedReference, 21> namedReferences{{
    {u"amp", u'&'},         {u"lt", u'<'},          {u"gt", u'>'},          {u"quot", u'"'},
    {u"apos", u'\''},       {u"nbsp", u' '},        {u"rsquo", u'\u2019'},  {u"lsquo", u'\u2018'},
    {u"rdquo", u'\u201D'},  {u"ldquo", u'\u201C'},  {u"ndash", u'\u2013'},  {u"mdash", u'\u2014'},
    {u"hellip", u'\u2026'}, {u"eacute", u'\u00E9'}, {u"aacute", u'\u00E1'}, {u"uuml", u'\u00FC'},
    {u"ouml", u'\u00F6'},   {u"auml", u'\u00E4'},   {u"egrave", u'\u00E8'}, {u"copy", u'\u00A9'},
    {u"reg", u'\u00AE'},
}};

bool isWhitespace(UChar32 c)
{
    return u_hasBinaryProperty(c, UCHAR_WHITE_SPACE) != 0;
}

// ---- Compiled patterns ----

struct PatternKey {
    icu::UnicodeString text;
    uint32_t flags = 0;

    bool operator<(const PatternKey& other) const
    {
        if (flags != other.flags) {
            return flags < other.flags;
        }
        return text.compare(other.text) < 0;
    }
};

// The parsers pass constant patterns, so a small process-wide cache spares a compile per call.
// Any caller passing patterns built at run time stops being cached once the cache is full.
constexpr std::size_t maxCachedPatterns = 256;

// A matcher together with the pattern it was made from, which must outlive it: a pattern that
// did not fit in the cache is owned here alone.
struct Matcher {
    std::shared_ptr<const icu::RegexPattern> pattern;
    std::unique_ptr<icu::RegexMatcher> matcher;
    // Why there is no matcher: the pattern does not compile, or memory ran out.
    Compiled outcome = Compiled::yes;

    explicit operator bool() const { return matcher != nullptr; }

    icu::RegexMatcher& operator*() const { return *matcher; }

    icu::RegexMatcher* operator->() const { return matcher.get(); }
};

// A matcher that searches `text` in place (the caller keeps it alive) under a work bound of
// `units`; empty when the pattern does not compile or memory ran out. The backtrack stack keeps
// ICU's default cap of 8 MB.
Matcher boundedMatcher(const icu::UnicodeString& pattern, uint32_t flags,
                       const icu::UnicodeString& text, int32_t units)
{
    CompiledPattern compiled = compiledPattern(pattern, flags);
    Matcher bounded{std::move(compiled.pattern), nullptr, compiled.outcome};
    if (!bounded.pattern) {
        return bounded;
    }
    bounded.outcome = Compiled::outOfMemory;
    if (text.isBogus()) {
        return bounded;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(bounded.pattern->matcher(text, status));
    if (U_FAILURE(status) || !matcher) {
        return bounded;
    }
    matcher->setTimeLimit(units, status);
    if (U_SUCCESS(status)) {
        bounded.matcher = std::move(matcher);
        bounded.outcome = Compiled::yes;
    }
    return bounded;
}

Matcher boundedMatcher(const icu::UnicodeString& pattern, uint32_t flags,
                       const icu::UnicodeString& text)
{
    return boundedMatcher(pattern, flags, text,
                          workUnits(static_cast<std::size_t>(std::max(text.length(), 0))));
}

// ICU reports each unit of work a match has done so far; the last report is what it used.
UBool U_CALLCONV recordUnits(const void* usedUnits, int32_t units)
{
    *static_cast<int32_t*>(const_cast<void*>(usedUnits)) = units;
    return true;
}

// True at the next match, false when there is none; nothing when the search ran over its work
// bound, overflowed its stack or failed in any other way.
std::optional<bool> findNext(icu::RegexMatcher& matcher)
{
    UErrorCode status = U_ZERO_ERROR;
    const bool found = matcher.find(status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return found;
}

Range matchedRange(const icu::RegexMatcher& matcher)
{
    UErrorCode status = U_ZERO_ERROR;
    return {matcher.start(status), matcher.end(status)};
}

// A pattern that does not compile finds nothing; one that ran out of memory broke off.
std::expected<std::optional<Range>, SearchBrokeOff>
firstMatch(const icu::UnicodeString& pattern, uint32_t flags, const icu::UnicodeString& text)
{
    const auto matcher = boundedMatcher(pattern, flags, text);
    if (!matcher) {
        if (matcher.outcome == Compiled::doesNotCompile) {
            return std::nullopt;
        }
        return std::unexpected(SearchBrokeOff{});
    }
    const auto found = findNext(*matcher);
    if (!found) {
        return std::unexpected(SearchBrokeOff{});
    }
    if (!*found) {
        return std::nullopt;
    }
    return matchedRange(*matcher);
}

// Every non-overlapping match from left to right; nothing when the search broke off.
std::optional<std::vector<Range>> allMatches(icu::RegexMatcher& matcher)
{
    std::vector<Range> ranges;
    for (;;) {
        const auto found = findNext(matcher);
        if (!found) {
            return std::nullopt;
        }
        if (!*found) {
            return ranges;
        }
        ranges.push_back(matchedRange(matcher));
    }
}

// A text whose growth ran out of memory is bogus; the operation that made it gives nothing.
std::optional<icu::UnicodeString> unlessBogus(icu::UnicodeString text)
{
    if (text.isBogus()) {
        return std::nullopt;
    }
    return text;
}

// ---- Fixed rewrites ----
//
// Comment removal, tag removal and the character references are fixed patterns whose leftmost,
// non-overlapping matches can be found by plain scanning, in one pass: the tests hold each scan
// against its pattern run by the engine.

constexpr std::u16string_view commentOpener = u"<!--";
constexpr std::u16string_view commentCloser = u"-->";

// "(?s)<!--.*?-->": each "<!--" up to the nearest "-->" after it. Once a "<!--" has no "-->"
// after it, no later one has either.
icu::UnicodeString withoutComments(const icu::UnicodeString& text)
{
    const std::u16string_view all(text.getBuffer(), static_cast<std::size_t>(text.length()));
    icu::UnicodeString result;
    std::size_t copied = 0;
    for (std::size_t opener = all.find(commentOpener); opener != std::u16string_view::npos;
         opener = all.find(commentOpener, copied)) {
        const std::size_t closer = all.find(commentCloser, opener + commentOpener.size());
        if (closer == std::u16string_view::npos) {
            break;
        }
        result.append(text, static_cast<int32_t>(copied), static_cast<int32_t>(opener - copied));
        copied = closer + commentCloser.size();
    }
    if (copied == 0) {
        return text;
    }
    result.append(text, static_cast<int32_t>(copied), static_cast<int32_t>(all.size() - copied));
    return result;
}

// "<[^>]*>": each "<" up to the next ">".
icu::UnicodeString withoutTags(const icu::UnicodeString& text)
{
    const std::u16string_view all(text.getBuffer(), static_cast<std::size_t>(text.length()));
    icu::UnicodeString result;
    std::size_t copied = 0;
    for (std::size_t opener = all.find(u'<'); opener != std::u16string_view::npos;
         opener = all.find(u'<', copied)) {
        const std::size_t closer = all.find(u'>', opener + 1);
        if (closer == std::u16string_view::npos) {
            break;
        }
        result.append(text, static_cast<int32_t>(copied), static_cast<int32_t>(opener - copied));
        copied = closer + 1;
    }
    if (copied == 0) {
        return text;
    }
    result.append(text, static_cast<int32_t>(copied), static_cast<int32_t>(all.size() - copied));
    return result;
}

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool isAsciiHexDigit(char16_t c)
{
    return isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The end of "&(#(?:[xX][0-9A-Fa-f]+|[0-9]+)|[A-Za-z]+);" matched at `amp`, or npos.
std::size_t referenceEnd(std::u16string_view text, std::size_t amp)
{
    std::size_t at = amp + 1;
    const auto run = [&](bool (*accepts)(char16_t)) {
        const std::size_t start = at;
        while (at < text.size() && accepts(text[at])) {
            ++at;
        }
        return at > start;
    };
    bool matched = false;
    if (at < text.size() && text[at] == u'#') {
        ++at;
        const std::size_t afterHash = at;
        if (at < text.size() && (text[at] == u'x' || text[at] == u'X')) {
            ++at;
            matched = run(isAsciiHexDigit) && at < text.size() && text[at] == u';';
        }
        if (!matched) {
            at = afterHash;
            matched = run(isAsciiDigit) && at < text.size() && text[at] == u';';
        }
    } else {
        matched = run(isAsciiLetter) && at < text.size() && text[at] == u';';
    }
    return matched ? at + 1 : std::u16string_view::npos;
}

// ---- Character references ----

// The code point a numeric reference stands for ("#65", "#x41"), or nothing when it is left as
// written.
std::optional<UChar32> numericReferenceValue(std::u16string_view name)
{
    const bool hex = name.size() >= 2 && (name[1] == u'x' || name[1] == u'X');
    const std::u16string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) {
        return std::nullopt;
    }
    const uint64_t base = hex ? 16 : 10;
    uint64_t value = 0;
    for (char16_t digit : digits) {
        const int32_t digitValue = u_digit(digit, static_cast<int8_t>(base));
        if (digitValue < 0) {
            return std::nullopt;
        }
        value = value * base + static_cast<uint64_t>(digitValue);
        if (value > std::numeric_limits<uint32_t>::max()) {
            return std::nullopt;
        }
    }
    if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
        return std::nullopt;
    }
    return static_cast<UChar32>(value);
}

std::optional<UChar32> referenceValue(std::u16string_view name)
{
    if (name.starts_with(u'#')) {
        return numericReferenceValue(name);
    }
    for (const NamedReference& reference : namedReferences) {
        if (reference.name == name) {
            return reference.replacement;
        }
    }
    return std::nullopt;
}

// Nothing when memory ran out.
std::optional<icu::UnicodeString> decodingReferences(const icu::UnicodeString& text)
{
    const std::u16string_view all(text.getBuffer(), static_cast<std::size_t>(text.length()));
    // References are read from the text as it was, so decoded text is never read again.
    icu::UnicodeString decoded;
    std::size_t copied = 0;
    for (std::size_t amp = all.find(u'&'); amp != std::u16string_view::npos;) {
        const std::size_t end = referenceEnd(all, amp);
        if (end == std::u16string_view::npos) {
            amp = all.find(u'&', amp + 1);
            continue;
        }
        if (const auto value = referenceValue(all.substr(amp + 1, end - amp - 2))) {
            decoded.append(text, static_cast<int32_t>(copied), static_cast<int32_t>(amp - copied));
            decoded.append(*value);
            copied = end;
        }
        amp = all.find(u'&', end);
    }
    if (copied == 0) {
        return unlessBogus(text);
    }
    decoded.append(text, static_cast<int32_t>(copied), static_cast<int32_t>(all.size() - copied));
    return unlessBogus(std::move(decoded));
}

// ---- Grapheme clusters ----

// Idle break iterators of this thread. Making one is costly, so each CharacterSteps takes one
// from here for its lifetime and gives it back; two alive at once never share one.
std::vector<std::unique_ptr<icu::BreakIterator>>& idleIterators()
{
    thread_local std::vector<std::unique_ptr<icu::BreakIterator>> idle;
    return idle;
}

std::unique_ptr<icu::BreakIterator> takeIterator()
{
    auto& idle = idleIterators();
    if (!idle.empty()) {
        std::unique_ptr<icu::BreakIterator> taken = std::move(idle.back());
        idle.pop_back();
        return taken;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> created(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        created.reset();
    }
    return created;
}

// The number of characters, counting no further than `limit`.
int32_t countCharacters(const icu::UnicodeString& text, int32_t limit)
{
    CharacterSteps steps(text);
    int32_t count = 0;
    for (int32_t position = 0; position < text.length() && count < limit; ++count) {
        position = steps.next(position);
    }
    return count;
}

icu::UnicodeString collapsingWhitespace(const icu::UnicodeString& text)
{
    icu::UnicodeString collapsed;
    bool spacePending = false;
    CharacterSteps steps(text);
    for (int32_t start = 0; start < text.length();) {
        const int32_t end = steps.next(start);
        if (isWhitespace(text.char32At(start))) {
            spacePending = !collapsed.isEmpty();
        } else {
            if (spacePending) {
                collapsed.append(u' ');
                spacePending = false;
            }
            collapsed.append(text, start, end - start);
        }
        start = end;
    }
    return collapsed;
}

} // namespace

int32_t workUnits(std::size_t length)
{
    const std::size_t units =
        static_cast<std::size_t>(baseWorkUnits) + length / codeUnitsPerWorkUnit;
    return static_cast<int32_t>(
        std::min(units, static_cast<std::size_t>(std::numeric_limits<int32_t>::max())));
}

CompiledPattern compiledPattern(const icu::UnicodeString& pattern, uint32_t flags)
{
    static std::mutex mutex;
    // Null for a pattern that does not compile.
    static std::map<PatternKey, std::shared_ptr<const icu::RegexPattern>> cache;

    const auto outcomeOf = [](const std::shared_ptr<const icu::RegexPattern>& compiled) {
        return CompiledPattern{compiled, compiled ? Compiled::yes : Compiled::doesNotCompile};
    };
    {
        std::lock_guard lock(mutex);
        if (auto found = cache.find(PatternKey{pattern, flags}); found != cache.end()) {
            return outcomeOf(found->second);
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::shared_ptr<const icu::RegexPattern> compiled(
        icu::RegexPattern::compile(pattern, flags, parseError, status));
    // Running out of memory says nothing of the pattern: it is not remembered.
    if (status == U_MEMORY_ALLOCATION_ERROR || (U_SUCCESS(status) && !compiled) ||
        pattern.isBogus()) {
        return {nullptr, Compiled::outOfMemory};
    }
    if (U_FAILURE(status)) {
        compiled.reset();
    }
    try {
        std::lock_guard lock(mutex);
        if (cache.size() < maxCachedPatterns) {
            // Another thread may have compiled the same pattern meanwhile; everyone uses the
            // first.
            return outcomeOf(cache.emplace(PatternKey{pattern, flags}, compiled).first->second);
        }
    } catch (const std::bad_alloc&) {
        // Not cached; this compile still serves.
    }
    return outcomeOf(compiled);
}

CharacterSteps::CharacterSteps(const icu::UnicodeString& text)
    : m_text(text)
{
}

CharacterSteps::~CharacterSteps()
{
    if (m_iterator) {
        try {
            idleIterators().push_back(std::move(m_iterator));
        } catch (const std::bad_alloc&) {
            // The iterator is simply dropped.
        }
    }
}

int32_t CharacterSteps::next(int32_t position)
{
    // Between two ASCII code units there is always a boundary except inside CR LF. Most of a
    // page is ASCII markup, and this spares the iterator almost all of it.
    const char16_t* units = m_text.getBuffer();
    const int32_t length = m_text.length();
    const char16_t unit = units[position];
    if (unit < 0x80) {
        if (position + 1 == length) {
            return position + 1;
        }
        const char16_t following = units[position + 1];
        if (following < 0x80) {
            return unit == u'\r' && following == u'\n' ? position + 2 : position + 1;
        }
    }
    if (!m_bound) {
        m_bound = true;
        m_iterator = takeIterator();
        if (m_iterator) {
            m_iterator->setText(m_text);
        }
    }
    if (!m_iterator) {
        return m_text.moveIndex32(position, 1);
    }
    return m_iterator->following(position);
}

std::optional<icu::UnicodeString> firstCapture(const icu::UnicodeString& pattern,
                                               const icu::UnicodeString& text)
{
    const auto matcher = boundedMatcher(pattern, extractionFlags, text);
    if (!matcher || matcher->groupCount() < 1) {
        return std::nullopt;
    }
    const auto found = findNext(*matcher);
    if (!found || !*found) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    const int32_t start = matcher->start(1, status);
    const int32_t end = matcher->end(1, status);
    if (U_FAILURE(status) || start < 0) {
        return std::nullopt;
    }
    return unlessBogus(icu::UnicodeString(text, start, end - start));
}

std::optional<Range> firstOccurrence(const icu::UnicodeString& needle,
                                     const icu::UnicodeString& text)
{
    if (needle.isEmpty()) {
        return std::nullopt;
    }
    const std::u16string_view all(text.getBuffer(), static_cast<std::size_t>(text.length()));
    const std::u16string_view wanted(needle.getBuffer(), static_cast<std::size_t>(needle.length()));
    // Linear however often the needle's prefixes repeat.
    const auto found = std::search(
        all.begin(), all.end(), std::boyer_moore_horspool_searcher(wanted.begin(), wanted.end()));
    if (found == all.end()) {
        return std::nullopt;
    }
    const auto start = static_cast<int32_t>(found - all.begin());
    return Range{start, start + needle.length()};
}

std::expected<std::optional<Range>, SearchBrokeOff>
firstMatchRange(const icu::UnicodeString& pattern, const icu::UnicodeString& text)
{
    return firstMatch(pattern, plainFlags, text);
}

WorkBudget::WorkBudget(std::size_t length)
    : stepsLeft(int64_t{workUnits(length)} * stepsPerWorkUnit)
{
}

std::expected<std::optional<Range>, SearchBrokeOff>
firstMatchRange(const icu::UnicodeString& pattern, const icu::UnicodeString& text,
                WorkBudget& budget)
{
    if (budget.stepsLeft < stepsPerWorkUnit) {
        return std::unexpected(SearchBrokeOff{});
    }
    const auto units = static_cast<int32_t>(std::min<int64_t>(budget.stepsLeft / stepsPerWorkUnit,
                                                              std::numeric_limits<int32_t>::max()));
    const auto matcher = boundedMatcher(pattern, plainFlags, text, units);
    if (!matcher) {
        if (matcher.outcome == Compiled::doesNotCompile) {
            return std::nullopt;
        }
        return std::unexpected(SearchBrokeOff{});
    }
    int32_t usedUnits = 0;
    UErrorCode status = U_ZERO_ERROR;
    matcher->setMatchCallback(&recordUnits, &usedUnits, status);
    const auto found = U_SUCCESS(status) ? findNext(*matcher) : std::nullopt;
    // The engine counts whole units only; the text's length stands in for the rest, so that
    // any number of cheap tries still ends.
    budget.stepsLeft -= int64_t{usedUnits} * stepsPerWorkUnit + std::max(text.length(), 1);
    if (!found) {
        return std::unexpected(SearchBrokeOff{});
    }
    if (!*found) {
        return std::nullopt;
    }
    return matchedRange(*matcher);
}

bool matchesPattern(const icu::UnicodeString& pattern, const icu::UnicodeString& text)
{
    const auto match = firstMatch(pattern, plainFlags, text);
    return match && match->has_value();
}

std::optional<icu::UnicodeString> replacingMatches(const icu::UnicodeString& pattern,
                                                   const icu::UnicodeString& text,
                                                   const icu::UnicodeString& replacement)
{
    const auto matcher = boundedMatcher(pattern, plainFlags, text);
    if (!matcher) {
        if (matcher.outcome == Compiled::doesNotCompile) {
            return unlessBogus(text);
        }
        return std::nullopt;
    }
    const auto matches = allMatches(*matcher);
    if (!matches) {
        return std::nullopt;
    }
    icu::UnicodeString replaced;
    int32_t copied = 0;
    for (const Range& match : *matches) {
        replaced.append(text, copied, match.start - copied);
        replaced.append(replacement);
        copied = match.end;
    }
    replaced.append(text, copied, text.length() - copied);
    return unlessBogus(std::move(replaced));
}

std::optional<icu::UnicodeString> removingComments(const icu::UnicodeString& text)
{
    return unlessBogus(withoutComments(text));
}

std::optional<icu::UnicodeString> plainText(const icu::UnicodeString& html)
{
    const auto decoded = decodingReferences(withoutTags(html));
    if (!decoded) {
        return std::nullopt;
    }
    return unlessBogus(collapsingWhitespace(*decoded));
}

icu::UnicodeString trimmed(const icu::UnicodeString& text)
{
    int32_t start = 0;
    int32_t end = text.length();
    while (start < end && isWhitespace(text.char32At(start))) {
        start = text.moveIndex32(start, 1);
    }
    while (end > start && isWhitespace(text.char32At(end - 1))) {
        end = text.moveIndex32(end, -1);
    }
    return icu::UnicodeString(text, start, end - start);
}

bool isTrackField(const icu::UnicodeString& text)
{
    return !text.isEmpty() && countCharacters(text, maxTrackFieldLength + 1) <= maxTrackFieldLength;
}

int32_t characterCount(const icu::UnicodeString& text)
{
    return countCharacters(text, std::numeric_limits<int32_t>::max());
}

icu::UnicodeString leadingCharacters(const icu::UnicodeString& text, int32_t count)
{
    if (count <= 0) {
        return {};
    }
    // A character is at least one code unit, so a text this short has no more characters.
    if (text.length() <= count) {
        return text;
    }
    CharacterSteps steps(text);
    int32_t end = 0;
    for (int32_t taken = 0; taken < count && end < text.length(); ++taken) {
        end = steps.next(end);
    }
    return icu::UnicodeString(text, 0, end);
}

bool isValidUtf8(std::string_view bytes)
{
    return simdjson::validate_utf8(bytes.data(), bytes.size());
}

icu::UnicodeString fromUtf8(std::string_view utf8)
{
    if (utf8.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
        return {};
    }
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

std::string toUtf8(const icu::UnicodeString& text)
{
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

} // namespace HtmlText
