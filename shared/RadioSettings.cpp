// SPDX-License-Identifier: MIT
#include "RadioSettings.h"

#include "ParsedURL.h"

#include <array>

namespace {

// A host setting is usable when "https://" + host + path parses as an absolute URL whose host
// is exactly the setting: no port, user, path or query smuggled in.
bool isUsableHost(const std::string& host, std::string_view path)
{
    // Parsing the whole URL lets the parser decide where the host ends. With the setting
    // "example.com/x" the parsed host is "example.com", which differs from the setting, so it is
    // refused.
    const std::optional<ParsedURL> parsed = parseURL("https://" + host + std::string(path));
    return parsed && parsed->host == host && !parsed->hasPort && !parsed->hasUser &&
           !parsed->hasPassword && !parsed->hasQuery && !parsed->hasFragment &&
           parsed->path == path;
}

} // namespace

RadioSettings RadioSettings::builtIn()
{
    return {
        .jWaveHost = "www.j-wave.co.jp",
        .tokyoFMHost = "www.tfm.co.jp",
        .interFMHost = "www.interfm.co.jp",
        .coverImageHost = "cdn.j-wave.co.jp",
    };
}

// Stops at the first unusable override and returns only the error, so a caller never gets a partly
// overridden set of hosts.
std::expected<RadioSettings, std::string>
RadioSettings::fromEnvironment(const Environment& environment)
{
    // Starting from the built-in hosts means that an unset variable leaves its default in place.
    RadioSettings settings = builtIn();

    struct HostSetting {
        const char* variable;
        std::string* host;
        std::string_view path;
    };

    // Each row ties a variable to the field it replaces and to the path its check uses. The
    // pointers lead into the local settings above, so the loop changes the object that is
    // returned. The cover host has no station page, so it is checked with "/image/".
    const std::array<HostSetting, 4> hostSettings{{
        {"POMIRADIO_JWAVE_HOST", &settings.jWaveHost, pagePath(RadioStation::jWave)},
        {"POMIRADIO_TOKYOFM_HOST", &settings.tokyoFMHost, pagePath(RadioStation::tokyoFM)},
        {"POMIRADIO_INTERFM_HOST", &settings.interFMHost, pagePath(RadioStation::interFM)},
        {"POMIRADIO_COVER_HOST", &settings.coverImageHost, "/image/"},
    }};
    for (const HostSetting& setting : hostSettings) {
        if (std::optional<std::string> value = environment(setting.variable)) {
            if (!isUsableHost(*value, setting.path)) {
                return std::unexpected(std::string(setting.variable) + "=\"" + *value +
                                       "\" is not a host name that makes a valid https URL");
            }
            *setting.host = std::move(*value);
        }
    }
    return settings;
}

const std::string& RadioSettings::host(RadioStation station) const
{
    switch (station) {
    case RadioStation::jWave:
        return jWaveHost;
    case RadioStation::tokyoFM:
        return tokyoFMHost;
    case RadioStation::interFM:
        break;
    }
    return interFMHost;
}

std::string RadioSettings::pageURL(RadioStation station) const
{
    return "https://" + host(station) + std::string(pagePath(station));
}
