// SPDX-License-Identifier: MIT
#pragma once

#include "RadioServices.h"
#include "ReadingSource.h"

#include <memory>

// Readings through the core's pipeline and cache, as the application (not the widget) asks.
class ClientReadingSource final : public ReadingSource {
public:
    explicit ClientReadingSource(std::shared_ptr<const RadioServices> services);

    RadioReading fetchReading(RadioStation station, std::stop_token stop) override;
    std::optional<RadioReading> cachedReading(RadioStation station) override;

private:
    std::shared_ptr<const RadioServices> m_services;
};
