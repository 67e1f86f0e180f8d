// SPDX-License-Identifier: MIT
#include "Commands.h"
#include "FavouriteArtists.h"
#include "JsonOutput.h"
#include "ProgramServices.h"
#include "RadioClient.h"
#include "RefreshSchedule.h"
#include "TerminalText.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <expected>
#include <map>
#include <ostream>
#include <tuple>

namespace {

using namespace std::chrono_literals;

struct WatchArguments {
    std::vector<std::string> artists;
    bool json = false;
};

constexpr std::array options{
    CommandLine::Option{"--json", "", "print each airing as one line of JSON"},
};

// One airing: the same song at the same printed time on the same station, as the song history
// counts plays.
using Airing = std::tuple<RadioStation, std::string, std::string, std::string>;

// A song aired again at the same printed time this long after it was last seen is a new airing.
constexpr std::chrono::seconds airingLifetime = 12h;

// Each station on its own loop and back-off, the way a followed station is read. The clock is
// the time the command has slept, so a test's loop runs without waiting.
struct FollowedStation {
    RadioClient client;
    std::int64_t failures = 0;
    std::chrono::seconds due{0};
};

void printAiring(std::ostream& out, bool json, RadioStation station, const RadioReading& reading)
{
    if (json) {
        out << readingJson(station, reading).dump() << std::endl;
        return;
    }
    out << displayName(station) << "  " << terminalText(reading.track->airedAt) << " 放送  "
        << terminalText(reading.track->title) << " / " << terminalText(reading.track->artist)
        << std::endl;
}

} // namespace

const CommandLine::Command& watchCommandLine()
{
    static const CommandLine::Command command{
        .program = "pomi",
        .name = "watch",
        .operands = "ARTIST...",
        .summary = "Follow the three stations and print each airing of a song by one of the "
                   "artists.",
        .options = options,
        .maximumOperands = CommandLine::anyNumber,
    };
    return command;
}

int runWatchCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                    const Environment& environment, FollowControl* follow)
{
    const auto line = CommandLine::readOrAnswer(watchCommandLine(), arguments, out, err);
    if (!line) {
        return line.error();
    }
    if (line->operands.empty()) {
        return CommandLine::reportUsageError(err, watchCommandLine(),
                                             "watch needs at least one artist");
    }
    const WatchArguments parsed{.artists = line->operands, .json = line->has("--json")};
    const std::optional<RadioSettings> settings = settingsOrReport(environment, err);
    if (!settings) {
        return exitUsage;
    }
    // Taken before anything starts a thread, so that the signals it handles reach it only.
    std::unique_ptr<FollowControl> processControl;
    if (follow == nullptr) {
        processControl = processFollowControl();
        follow = processControl.get();
    }
    const auto services = programServices("pomi", *settings, environment, err);
    std::vector<FollowedStation> stations;
    for (const RadioStation station : RadioStations::allCases) {
        stations.push_back({RadioClient(station, false, services)});
    }

    std::map<Airing, std::chrono::seconds> seen;
    std::chrono::seconds now{0};
    const std::stop_token stop = follow->stopToken();
    while (!stop.stop_requested()) {
        for (FollowedStation& followed : stations) {
            if (followed.due > now) {
                continue;
            }
            const RadioReading reading = followed.client.fetchReading(stop);
            if (stop.stop_requested()) {
                return exitSuccess;
            }
            followed.failures = RefreshSchedule::failuresAfter(followed.failures, reading.status);
            followed.due = now + RefreshSchedule::loopDelay(followed.failures);
            if (reading.status != RadioStatus::live || !reading.track ||
                !matchingFavourite(parsed.artists, reading.track->artist)) {
                continue;
            }
            const RadioStation station = followed.client.station();
            const Airing airing{station, reading.track->title, reading.track->artist,
                                reading.track->airedAt};
            const auto last = seen.find(airing);
            const bool known = last != seen.end() && now - last->second < airingLifetime;
            seen[airing] = now;
            if (known) {
                continue;
            }
            printAiring(out, parsed.json, station, reading);
            // The reader has gone; nobody is left to tell.
            if (!out) {
                return exitSuccess;
            }
        }
        const auto next = std::ranges::min(stations, {}, &FollowedStation::due).due;
        if (!follow->sleep(next - now)) {
            break;
        }
        now = next;
    }
    return exitSuccess;
}
