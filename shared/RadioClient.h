// SPDX-License-Identifier: MIT
#pragma once

#include "FetchError.h"
#include "RadioReading.h"
#include "RadioServices.h"
#include "RadioStation.h"
#include "RadioTrack.h"

#include <expected>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

// Answers what is on one station now. A small copyable value; every copy shares the services.
class RadioClient {
public:
    // The reading cache entry of a station (RadioClientCache.h).
    struct Cache;

    // Throws std::invalid_argument when services, its transport or its store is missing.
    RadioClient(RadioStation station, bool widgetRequest,
                std::shared_ptr<const RadioServices> services);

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
    std::shared_ptr<const RadioServices> m_services;
};
