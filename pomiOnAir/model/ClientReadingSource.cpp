// SPDX-License-Identifier: MIT
#include "ClientReadingSource.h"

#include "RadioClient.h"

// Answers each request through a temporary RadioClient over the shared services, which are all
// this object keeps between calls.
ClientReadingSource::ClientReadingSource(std::shared_ptr<const RadioServices> services)
    : m_services(std::move(services))
{
}

RadioReading ClientReadingSource::fetchReading(RadioStation station, std::stop_token stop)
{
    // The stop token is handed on to the client's fetch.
    return RadioClient(station, false, m_services).fetchReading(std::move(stop));
}

std::optional<RadioReading> ClientReadingSource::cachedReading(RadioStation station)
{
    return RadioClient(station, false, m_services).cachedReading(std::nullopt);
}
