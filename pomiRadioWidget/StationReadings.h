// SPDX-License-Identifier: MIT
#pragma once

#include "RadioReading.h"
#include "RadioServices.h"
#include "RadioStation.h"

#include <map>
#include <memory>
#include <mutex>
#include <stop_token>

// The widget's readings, one pipeline run per station at a time: a request for a station whose
// reading is under way waits for that reading instead of starting another, so any number of
// widgets showing one station cost one page request per refresh. Each request gets its own copy
// of the reading. A reading that every waiting request has given up on is cancelled.
class StationReadings {
public:
    explicit StationReadings(std::shared_ptr<const RadioServices> services);

    // The station's reading as fetchReading gives it with the widget's time limits. Blocks while
    // the pipeline works.
    RadioReading read(RadioStation station, std::stop_token stop);

private:
    struct Read;

    std::shared_ptr<const RadioServices> m_services;
    std::mutex m_mutex;
    std::map<RadioStation, std::shared_ptr<Read>> m_reads;
};
