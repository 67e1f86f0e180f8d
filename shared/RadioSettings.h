// SPDX-License-Identifier: MIT
#pragma once

#include "Environment.h"
#include "RadioStation.h"

#include <expected>
#include <string>

// The hosts the system talks to. Built-in values are the stations' official web hosts and the
// cover-image host; the environment may override each (POMIRADIO_JWAVE_HOST,
// POMIRADIO_TOKYOFM_HOST, POMIRADIO_INTERFM_HOST, POMIRADIO_COVER_HOST).
struct RadioSettings {
    std::string jWaveHost;
    std::string tokyoFMHost;
    std::string interFMHost;
    std::string coverImageHost;

    static RadioSettings builtIn();
    // The built-in hosts with the environment's overrides. An error names the setting whose
    // value does not make a valid absolute https URL; a program stops on it.
    static std::expected<RadioSettings, std::string>
    fromEnvironment(const Environment& environment);

    const std::string& host(RadioStation station) const;
    // "https://" + the station's host + its page path.
    std::string pageURL(RadioStation station) const;

    bool operator==(const RadioSettings&) const = default;
};
