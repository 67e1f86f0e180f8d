// SPDX-License-Identifier: MIT
#include "TimeText.h"

#include <charconv>
#include <ctime>
#include <iomanip>
#include <sstream>

namespace {

// Writes times as local text and reads typed times back. parseSince tries an age first and a local
// date only when that gives nothing; the two cannot be confused, because an age ends in m, h or d
// and a date in a digit.
std::optional<RadioTime> ageBefore(std::string_view text, RadioTime now)
{
    if (text.size() < 2) {
        return std::nullopt;
    }
    const char unit = text.back();
    const std::string_view digits = text.substr(0, text.size() - 1);
    // Up to a hundred years, which keeps the arithmetic far inside the clock's range.
    long long count = 0;
    // "90m" splits into 90 and m. The digits must be used up whole, so "1.5h" is refused.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    if (error != std::errc() || end != digits.data() + digits.size() || count < 0 ||
        count > 876'000) {
        return std::nullopt;
    }
    switch (unit) {
    case 'm':
        return now - std::chrono::minutes(count);
    case 'h':
        return now - std::chrono::hours(count);
    case 'd':
        return now - std::chrono::days(count);
    default:
        return std::nullopt;
    }
}

std::optional<RadioTime> localDateTime(std::string_view text)
{
    const std::string copy(text);
    for (const char* format : {"%Y-%m-%d", "%Y-%m-%dT%H:%M", "%Y-%m-%d %H:%M"}) {
        // Cleared for each format, so nothing is left over from a failed attempt and a date alone
        // means midnight.
        std::tm local{};
        // Lets mktime work out whether summer time applies on that date.
        local.tm_isdst = -1;
        const char* end = strptime(copy.c_str(), format, &local);
        // Text left over means the wrong format: "2026-12-01T18:30" stops at the T in the first
        // one and matches the second.
        if (end == nullptr || *end != '\0') {
            continue;
        }
        const std::time_t clock = std::mktime(&local);
        if (clock == -1) {
            return std::nullopt;
        }
        return std::chrono::system_clock::from_time_t(clock);
    }
    return std::nullopt;
}

} // namespace

std::string localMinute(RadioTime time)
{
    const std::time_t clock = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    localtime_r(&clock, &local);
    std::ostringstream text;
    text << std::put_time(&local, "%Y-%m-%d %H:%M");
    return text.str();
}

std::optional<RadioTime> parseSince(std::string_view text, RadioTime now)
{
    if (std::optional<RadioTime> age = ageBefore(text, now)) {
        return age;
    }
    return localDateTime(text);
}
