#include "HtmlText.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace HtmlText {

namespace {

// ICU counts match work in units of 10,000 engine steps; here a unit takes 0.5 to 1.5 ms,
// depending on the pattern. The costliest search of a real 300 KB station page needs one unit
// (five for another station's pattern run over it), while a few megabytes of an opening tag that
// never closes make the lazy and bracket patterns quadratic: hours of work. 100 units leave real
// pages a margin of twentyfold or more and give up on such a page within about a third of a
// second. The bound covers one whole operation (all the matches of a replacement), since ICU
// only restarts its count when the matcher is reset.
constexpr int32_t matchWorkLimit = 100;

constexpr uint32_t extractionFlags = UREGEX_CASE_INSENSITIVE | UREGEX_DOTALL;
constexpr uint32_t plainFlags = 0;

const icu::UnicodeString tagPattern(u"<[^>]*>");
const icu::UnicodeString commentPattern(u"(?s)<!--.*?-->");
const icu::UnicodeString referencePattern(u"&(#(?:[xX][0-9A-Fa-f]+|[0-9]+)|[A-Za-z]+);");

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

std::u16string_view view(const icu::UnicodeString& text, int32_t start, int32_t end)
{
    return {text.getBuffer() + start, static_cast<std::size_t>(end - start)};
}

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

// Null when the pattern does not compile.
std::shared_ptr<const icu::RegexPattern> compiledPattern(const icu::UnicodeString& pattern,
                                                         uint32_t flags)
{
    static std::mutex mutex;
    static std::map<PatternKey, std::shared_ptr<const icu::RegexPattern>> cache;

    PatternKey key{pattern, flags};
    {
        std::lock_guard lock(mutex);
        if (auto found = cache.find(key); found != cache.end()) {
            return found->second;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::shared_ptr<const icu::RegexPattern> compiled(
        icu::RegexPattern::compile(pattern, flags, parseError, status));
    if (U_FAILURE(status)) {
        compiled.reset();
    }
    std::lock_guard lock(mutex);
    if (cache.size() < maxCachedPatterns) {
        // Another thread may have compiled the same pattern meanwhile; everyone uses the first.
        return cache.emplace(std::move(key), compiled).first->second;
    }
    return compiled;
}

// A matcher together with the pattern it was made from, which must outlive it: a pattern that
// did not fit in the cache is owned here alone.
struct Matcher {
    std::shared_ptr<const icu::RegexPattern> pattern;
    std::unique_ptr<icu::RegexMatcher> matcher;

    explicit operator bool() const { return matcher != nullptr; }

    icu::RegexMatcher& operator*() const { return *matcher; }

    icu::RegexMatcher* operator->() const { return matcher.get(); }
};

// A matcher that searches `text` in place (the caller keeps it alive) under a work bound of
// `units`; empty when the pattern does not compile. The backtrack stack keeps ICU's default cap
// of 8 MB.
Matcher boundedMatcher(const icu::UnicodeString& pattern, uint32_t flags,
                       const icu::UnicodeString& text, int32_t units = matchWorkLimit)
{
    Matcher bounded{compiledPattern(pattern, flags), nullptr};
    if (!bounded.pattern) {
        return bounded;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(bounded.pattern->matcher(text, status));
    if (U_FAILURE(status)) {
        return bounded;
    }
    matcher->setTimeLimit(units, status);
    if (U_SUCCESS(status)) {
        bounded.matcher = std::move(matcher);
    }
    return bounded;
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

// A pattern that does not compile finds nothing.
std::expected<std::optional<Range>, SearchBrokeOff>
firstMatch(const icu::UnicodeString& pattern, uint32_t flags, const icu::UnicodeString& text)
{
    const auto matcher = boundedMatcher(pattern, flags, text);
    if (!matcher) {
        return std::nullopt;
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

std::optional<icu::UnicodeString> decodingReferences(const icu::UnicodeString& text)
{
    const auto matcher = boundedMatcher(referencePattern, plainFlags, text);
    if (!matcher) {
        std::fputs("HtmlText: the character reference pattern does not compile\n", stderr);
        std::abort();
    }
    // All references are found before any is decoded, so decoded text is never read again.
    const auto references = allMatches(*matcher);
    if (!references) {
        return std::nullopt;
    }
    icu::UnicodeString decoded;
    int32_t copied = 0;
    for (const Range& reference : *references) {
        const auto value = referenceValue(view(text, reference.start + 1, reference.end - 1));
        if (!value) {
            continue;
        }
        decoded.append(text, copied, reference.start - copied);
        decoded.append(*value);
        copied = reference.end;
    }
    decoded.append(text, copied, text.length() - copied);
    return decoded;
}

// ---- Grapheme clusters ----

// Steps through the user-perceived characters of one text. Break iterators are costly to make,
// so each thread keeps one.
class CharacterSteps {
public:
    explicit CharacterSteps(const icu::UnicodeString& text)
        : m_text(text)
        , m_units(text.getBuffer())
        , m_length(text.length())
        , m_iterator(threadIterator())
    {
        if (m_iterator) {
            m_iterator->setText(m_text);
        }
    }

    // The end of the character that starts at `position`, a character boundary before the end.
    int32_t next(int32_t position) const
    {
        // Between two ASCII code units there is always a boundary except inside CR LF. Most of a
        // page is ASCII markup, and this spares the iterator almost all of it.
        const char16_t unit = m_units[position];
        if (unit < 0x80) {
            if (position + 1 == m_length) {
                return position + 1;
            }
            const char16_t following = m_units[position + 1];
            if (following < 0x80) {
                return unit == u'\r' && following == u'\n' ? position + 2 : position + 1;
            }
        }
        if (!m_iterator) {
            return m_text.moveIndex32(position, 1);
        }
        return m_iterator->following(position);
    }

private:
    static icu::BreakIterator* threadIterator()
    {
        thread_local const std::unique_ptr<icu::BreakIterator> iterator = [] {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::BreakIterator> created(
                icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
            if (U_FAILURE(status)) {
                created.reset();
            }
            return created;
        }();
        return iterator.get();
    }

    const icu::UnicodeString& m_text;
    const char16_t* m_units;
    int32_t m_length;
    icu::BreakIterator* m_iterator;
};

// The number of characters, counting no further than `limit`.
int32_t countCharacters(const icu::UnicodeString& text, int32_t limit)
{
    const CharacterSteps steps(text);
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
    const CharacterSteps steps(text);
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
    return icu::UnicodeString(text, start, end - start);
}

std::optional<Range> firstOccurrence(const icu::UnicodeString& needle,
                                     const icu::UnicodeString& text)
{
    if (needle.isEmpty()) {
        return std::nullopt;
    }
    const int32_t start = text.indexOf(needle);
    if (start < 0) {
        return std::nullopt;
    }
    return Range{start, start + needle.length()};
}

std::expected<std::optional<Range>, SearchBrokeOff>
firstMatchRange(const icu::UnicodeString& pattern, const icu::UnicodeString& text)
{
    return firstMatch(pattern, plainFlags, text);
}

WorkBudget::WorkBudget()
    : unitsLeft(matchWorkLimit)
{
}

std::expected<std::optional<Range>, SearchBrokeOff>
firstMatchRange(const icu::UnicodeString& pattern, const icu::UnicodeString& text,
                WorkBudget& budget)
{
    if (budget.unitsLeft <= 0) {
        return std::unexpected(SearchBrokeOff{});
    }
    const auto matcher = boundedMatcher(pattern, plainFlags, text, budget.unitsLeft);
    if (!matcher) {
        return std::nullopt;
    }
    int32_t usedUnits = 0;
    UErrorCode status = U_ZERO_ERROR;
    matcher->setMatchCallback(&recordUnits, &usedUnits, status);
    const auto found = U_SUCCESS(status) ? findNext(*matcher) : std::nullopt;
    budget.unitsLeft -= std::max(usedUnits, int32_t{1});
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
        return text;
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
    return replaced;
}

std::optional<icu::UnicodeString> removingComments(const icu::UnicodeString& text)
{
    return replacingMatches(commentPattern, text, {});
}

std::optional<icu::UnicodeString> plainText(const icu::UnicodeString& html)
{
    const auto tagFree = replacingMatches(tagPattern, html, {});
    if (!tagFree) {
        return std::nullopt;
    }
    const auto decoded = decodingReferences(*tagFree);
    if (!decoded) {
        return std::nullopt;
    }
    return collapsingWhitespace(*decoded);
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
    const CharacterSteps steps(text);
    int32_t end = 0;
    for (int32_t taken = 0; taken < count && end < text.length(); ++taken) {
        end = steps.next(end);
    }
    return icu::UnicodeString(text, 0, end);
}

bool isValidUtf8(std::string_view bytes)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int64_t>(bytes.size());
    int64_t index = 0;
    while (index < length) {
        UChar32 c = 0;
        U8_NEXT(data, index, length, c);
        if (c < 0) {
            return false;
        }
    }
    return true;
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
