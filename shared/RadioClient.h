#pragma once

#include "DefaultsStore.h"
#include "Environment.h"
#include "FetchError.h"
#include "HttpTransport.h"
#include "RadioReading.h"
#include "RadioSettings.h"
#include "RadioStation.h"
#include "RadioTrack.h"

#include <expected>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

// What a reading needs from the outside world, passed in so that tests can replace each part.
struct RadioServices {
    const RadioSettings& settings;
    HttpTransport& transport;
    // The program's own store: it holds the reading cache.
    DefaultsStore& defaults;
    std::function<RadioTime()> now = [] { return std::chrono::system_clock::now(); };
    // Read on every run for POMIRADIO_DEMO.
    Environment environment = processEnvironment();
};

// Answers what is on one station now. A small copyable value; the services outlive it.
class RadioClient {
public:
    // The reading cache entry of a station: the last track a successful fetch produced.
    struct Cache {
        RadioTrack track;
        RadioTime timestamp;
        std::optional<Bytes> artwork;

        bool operator==(const Cache&) const = default;

        // Compact JSON with "/" written as "\/"; nothing when the entry cannot be encoded.
        std::optional<std::string> encode() const;
        // Nothing for anything but a well-formed entry document.
        static std::optional<Cache> decode(std::string_view json);
    };

    RadioClient(RadioStation station, bool widgetRequest, const RadioServices& services);

    RadioStation station() const { return m_station; }

    bool widgetRequest() const { return m_widgetRequest; }

    // The whole chain: demo switch, fetch and parse, cover, cache update, fallback. Never fails:
    // every outcome is a reading whose status says what happened and whose detail says why.
    RadioReading fetchReading(std::stop_token stop = {}) const;

    // Downloads the station's page and parses it. limitSeconds is the whole-transfer limit; the
    // idle limit is the smaller of it and 12 seconds.
    std::expected<RadioTrack, FetchError> fetchTrack(double limitSeconds,
                                                     std::stop_token stop) const;

    // The station's cache entry as a lastKnown reading with the given detail; nothing when the
    // entry is missing or damaged.
    std::optional<RadioReading> cachedReading(std::optional<std::string> detail) const;
    // Replaces the station's cache entry; an entry that cannot be encoded is silently not stored.
    void writeCache(const Cache& entry) const;

    static std::string_view cacheKey(RadioStation station);

private:
    RadioStation m_station;
    bool m_widgetRequest;
    const RadioServices* m_services;
};
