// SPDX-License-Identifier: MIT
#pragma once

#include "DefaultsStore.h"
#include "Environment.h"
#include "HttpTransport.h"
#include "RadioReading.h"
#include "RadioSettings.h"
#include "SongHistory.h"

#include <chrono>
#include <functional>
#include <memory>

// What a reading needs from the outside world, passed in so that tests can replace each part.
// Clients share one bundle through a shared_ptr, and the bundle shares its transport and store,
// so whatever a client reaches lives as long as the client does.
struct RadioServices {
    RadioSettings settings;
    std::shared_ptr<HttpTransport> transport;
    // The program's own store: it holds the reading cache.
    std::shared_ptr<DefaultsStore> defaults;
    std::function<RadioTime()> now = [] { return std::chrono::system_clock::now(); };
    // Read on every run for POMIRADIO_DEMO.
    Environment environment = processEnvironment();
    // Where live readings' songs are recorded; none keeps no history.
    std::shared_ptr<SongHistory> history = nullptr;
};
