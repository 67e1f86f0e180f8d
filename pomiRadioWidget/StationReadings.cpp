// SPDX-License-Identifier: MIT
#include "StationReadings.h"

#include "RadioClient.h"

#include <atomic>
#include <vector>

namespace {

// Gives up one request's share of a reading; the last share to go cancels it.
struct Leave {
    std::atomic<std::size_t>* staying;
    std::stop_source* stop;

    void operator()() const
    {
        if (staying->fetch_sub(1) == 1) {
            stop->request_stop();
        }
    }
};

} // namespace

struct StationReadings::Read {
    explicit Read(RadioStation station)
        : station(station)
    {
    }

    RadioStation station;
    std::stop_source stop;
    // Requests that have not given up.
    std::atomic<std::size_t> staying = 0;
    std::vector<Reply> replies;
    // One for each request; they need no lock, so a stop asked for on any thread never waits.
    std::vector<std::unique_ptr<std::stop_callback<Leave>>> leaves;
};

StationReadings::StationReadings(std::shared_ptr<const RadioServices> services)
    : m_services(std::move(services))
{
}

StationReadings::~StationReadings()
{
    if (m_worker.joinable()) {
        m_worker.request_stop();
        m_worker.join();
    }
}

void StationReadings::read(RadioStation station, std::stop_token stop, Reply reply)
{
    const std::lock_guard lock(m_mutex);
    if (!m_worker.joinable()) {
        m_worker = std::jthread([this](std::stop_token end) { work(std::move(end)); });
    }
    std::shared_ptr<Read>& open = m_open[station];
    // A reading that everyone has given up on is being cancelled: this request needs another.
    if (!open || open->stop.stop_requested()) {
        open = std::make_shared<Read>(station);
        m_waiting.push_back(open);
        m_queued.notify_one();
    }
    ++open->staying;
    open->replies.push_back(std::move(reply));
    // A stop already asked for gives the share up at once.
    open->leaves.push_back(std::make_unique<std::stop_callback<Leave>>(
        std::move(stop), Leave{&open->staying, &open->stop}));
}

void StationReadings::work(std::stop_token end)
{
    for (;;) {
        std::shared_ptr<Read> read;
        {
            std::unique_lock lock(m_mutex);
            if (!m_queued.wait(lock, end, [this] { return !m_waiting.empty(); })) {
                return;
            }
            read = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        RadioReading reading;
        {
            // The end of the worker ends the reading under way too.
            const std::stop_callback ending(end, [&read] { read->stop.request_stop(); });
            reading =
                RadioClient(read->station, true, m_services).fetchReading(read->stop.get_token());
        }
        std::vector<Reply> replies;
        std::vector<std::unique_ptr<std::stop_callback<Leave>>> leaves;
        {
            const std::lock_guard lock(m_mutex);
            if (auto open = m_open.find(read->station);
                open != m_open.end() && open->second == read) {
                m_open.erase(open);
            }
            replies.swap(read->replies);
            leaves.swap(read->leaves);
        }
        // Dropped without the lock, as one of them may be running on another thread right now.
        leaves.clear();
        for (const Reply& reply : replies) {
            reply(reading);
        }
    }
}
