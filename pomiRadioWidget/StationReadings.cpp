// SPDX-License-Identifier: MIT
#include "StationReadings.h"

#include "RadioClient.h"

#include <condition_variable>
#include <optional>

struct StationReadings::Read {
    std::stop_source stop;
    // Wakes only the requests waiting for this read.
    std::condition_variable finished;
    // Requests waiting for this read whose own stop has not been asked for.
    std::size_t waiting = 0;
    std::optional<RadioReading> reading;
};

StationReadings::StationReadings(std::shared_ptr<const RadioServices> services)
    : m_services(std::move(services))
{
}

RadioReading StationReadings::read(RadioStation station, std::stop_token stop)
{
    std::shared_ptr<Read> read;
    bool starts = false;
    {
        const std::lock_guard lock(m_mutex);
        auto& running = m_reads[station];
        if (!running) {
            running = std::make_shared<Read>();
            starts = true;
        }
        read = running;
        ++read->waiting;
    }
    RadioReading result;
    {
        // Registered without the lock held: a stop already asked for runs it at once.
        const std::stop_callback leave(stop, [this, read] {
            const std::lock_guard lock(m_mutex);
            if (--read->waiting == 0) {
                read->stop.request_stop();
            }
        });
        if (starts) {
            result = RadioClient(station, true, m_services).fetchReading(read->stop.get_token());
            {
                const std::lock_guard lock(m_mutex);
                read->reading = result;
                m_reads.erase(station);
            }
            read->finished.notify_all();
        } else {
            std::unique_lock lock(m_mutex);
            read->finished.wait(lock, [&] { return read->reading.has_value(); });
            result = *read->reading;
        }
    }
    return result;
}
