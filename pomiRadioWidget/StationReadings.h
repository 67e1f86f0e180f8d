// SPDX-License-Identifier: MIT
#pragma once

#include "RadioReading.h"
#include "RadioServices.h"
#include "RadioStation.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

// The widget's readings, run one after another on a worker thread of their own that starts with
// the first request. A request for a station whose reading is waiting or under way joins that
// reading instead of starting another, so any number of widgets showing one station cost one page
// request per refresh, and the host keeps no thread per widget. Each request gets its own copy of
// the reading. A reading that every request has given up on is cancelled, and still answers.
class StationReadings {
public:
    using Reply = std::function<void(RadioReading)>;

    explicit StationReadings(std::shared_ptr<const RadioServices> services);
    // Stops the reading under way and waits for it; the readings still waiting are not made and
    // their requests get no answer.
    ~StationReadings();

    StationReadings(const StationReadings&) = delete;
    StationReadings& operator=(const StationReadings&) = delete;

    // Returns at once; reply gets the station's reading as fetchReading gives it with the widget's
    // time limits, on the worker thread.
    void read(RadioStation station, std::stop_token stop, Reply reply);

private:
    struct Read;

    void work(std::stop_token end);

    std::shared_ptr<const RadioServices> m_services;
    std::mutex m_mutex;
    std::condition_variable_any m_queued;
    // Readings not begun, in the order asked for.
    std::deque<std::shared_ptr<Read>> m_waiting;
    // The reading of each station that a new request joins: waiting or under way.
    std::map<RadioStation, std::shared_ptr<Read>> m_open;
    std::jthread m_worker;
};
