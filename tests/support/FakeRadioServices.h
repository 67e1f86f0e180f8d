// SPDX-License-Identifier: MIT
#pragma once

#include "FakeTransport.h"
#include "MemoryDefaultsStore.h"
#include "RadioServices.h"
#include "TestEnvironment.h"

#include <chrono>
#include <memory>

// Reading services with every part under a test's control: test host names, a fake transport,
// an in-memory store, a clock the test moves and an environment it edits. Not copyable: the
// services look at the clock and the environment through this object.
struct FakeRadioServices {
    FakeRadioServices() = default;
    FakeRadioServices(const FakeRadioServices&) = delete;
    FakeRadioServices& operator=(const FakeRadioServices&) = delete;

    RadioSettings settings{.jWaveHost = "radio.test",
                           .tokyoFMHost = "tokyo.radio.test",
                           .interFMHost = "inter.radio.test",
                           .coverImageHost = "covers.test"};
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    std::shared_ptr<MemoryDefaultsStore> store = std::make_shared<MemoryDefaultsStore>();
    RadioTime now = RadioTime{} + std::chrono::seconds(1'000'000);
    Variables environment;
    std::shared_ptr<const RadioServices> services =
        std::make_shared<const RadioServices>(RadioServices{
            .settings = settings,
            .transport = transport,
            .defaults = store,
            .now = [this] { return now; },
            .environment = environmentViewing(environment),
        });
};
