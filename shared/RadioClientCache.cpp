// SPDX-License-Identifier: MIT
#include "RadioClientCache.h"

#include "Base64.h"
#include "RadioJson.h"

#include <cmath>
#include <cstdint>

namespace {

using Nanoseconds = std::chrono::nanoseconds;

// Stored timestamps count seconds from 2001-01-01T00:00:00Z, not from the Unix epoch; entries
// already in users' stores are written that way.
constexpr std::chrono::sys_seconds referenceDate{std::chrono::seconds{978307200}};
constexpr double nanosecondsPerSecond = 1e9;

// Whole seconds and the fraction are converted apart: a double holds today's nanosecond count
// only to about a hundred nanoseconds, but must keep 0.5 s exact.
double secondsSinceReference(RadioTime time)
{
    const Nanoseconds sinceReference =
        std::chrono::duration_cast<Nanoseconds>(time - referenceDate);
    const auto whole = std::chrono::floor<std::chrono::seconds>(sinceReference);
    const Nanoseconds fraction = sinceReference - whole;
    return static_cast<double>(whole.count()) +
           static_cast<double>(fraction.count()) / nanosecondsPerSecond;
}

std::optional<RadioTime> timeFromSeconds(double seconds)
{
    // RadioTime's 64-bit nanosecond ticks reach about 292 years either side of 1970; this keeps
    // well inside that, measured from 2001.
    constexpr double limit = 8.0e9;
    if (!std::isfinite(seconds) || std::abs(seconds) > limit) {
        return std::nullopt;
    }
    const double whole = std::floor(seconds);
    const auto fraction =
        static_cast<std::int64_t>(std::llround((seconds - whole) * nanosecondsPerSecond));
    const auto sinceReference =
        std::chrono::seconds{static_cast<std::int64_t>(whole)} + Nanoseconds{fraction};
    return RadioTime(referenceDate +
                     std::chrono::duration_cast<RadioTime::duration>(sinceReference));
}

// Every "/" in the dumped text is inside a JSON string, since none can occur in numbers,
// literals or punctuation; none is part of an existing escape, and no UTF-8 multi-byte sequence
// holds that byte. So escaping them all in the text is the same as escaping them in each string.
std::string escapeSlashes(const std::string& json)
{
    std::string escaped;
    escaped.reserve(json.size());
    for (char c : json) {
        if (c == '/') {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

std::optional<RadioClient::Cache> cacheFromJson(const nlohmann::json& document)
{
    const nlohmann::json& timestamp = document.at("timestamp");
    if (!timestamp.is_number()) {
        return std::nullopt;
    }
    std::optional<RadioTime> time = timeFromSeconds(timestamp.get<double>());
    if (!time) {
        return std::nullopt;
    }
    const nlohmann::json& track = document.at("track");
    if (!track.is_object()) {
        return std::nullopt;
    }
    RadioClient::Cache cache{track.get<RadioTrack>(), *time, std::nullopt};
    if (auto artwork = document.find("artwork"); artwork != document.end() && !artwork->is_null()) {
        cache.artwork = Base64::decode(artwork->get_ref<const nlohmann::json::string_t&>());
        if (!cache.artwork) {
            return std::nullopt;
        }
    }
    return cache;
}

} // namespace

std::optional<std::string> RadioClient::Cache::encode() const
{
    nlohmann::json document = {{"track", track}, {"timestamp", secondsSinceReference(timestamp)}};
    if (artwork) {
        document["artwork"] = Base64::encode(*artwork);
    }
    try {
        return escapeSlashes(document.dump());
    } catch (const nlohmann::json::exception&) {
        // dump refuses text that is not valid UTF-8.
        return std::nullopt;
    }
}

std::optional<RadioClient::Cache> RadioClient::Cache::decode(std::string_view json)
{
    const nlohmann::json document = nlohmann::json::parse(json, nullptr, false);
    if (!document.is_object()) {
        return std::nullopt;
    }
    try {
        return cacheFromJson(document);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}
