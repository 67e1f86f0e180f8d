// SPDX-License-Identifier: MIT
#include "Fixtures.h"
#include "LivePages.h"
#include "RadioPageParser.h"
#include "RadioSettings.h"
#include "RadioStation.h"
#include "StationPages.h"

#include <simdjson.h>
#include <string>

#include <benchmark/benchmark.h>

namespace {

// Times the page parser on fixtures, live pages and runaway pages, with a bare UTF-8 check of the
// same live pages as a lower bound. The lambda at the end registers every case while static
// objects are initialised, and the two functions above it run later, when the benchmark library
// calls them with the page they were registered with. Input is therefore read or built outside the
// timed loops.
const std::string coverHost = RadioSettings::builtIn().coverImageHost;

void parsePage(benchmark::State& state, const std::string& page, RadioStation station)
{
    for (auto _ : state) {
        ParseResult result = RadioPageParser::parse(page, station, coverHost);
        // Keeps the compiler from dropping a parse whose result nobody reads.
        benchmark::DoNotOptimize(result);
    }
    // Lets the library report a rate: 1,000 iterations over a page of 200,000 bytes count as 200
    // MB.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(page.size()));
}

// What every parse costs at least: one look at each byte of the page, as its UTF-8 check does.
void validateUtf8(benchmark::State& state, const std::string& page)
{
    for (auto _ : state) {
        bool valid = simdjson::validate_utf8(page.data(), page.size());
        benchmark::DoNotOptimize(valid);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(page.size()));
}

// Pages are read when the benchmarks are registered, so a missing fixture stops the run before
// anything is timed.
const bool registered = [] {
    const struct {
        const char* name;
        const char* fixture;
        RadioStation station;
    } pages[] = {
        {"ParsePage/jWave", "jWave-page.html", RadioStation::jWave},
        {"ParsePage/tokyoFM", "tokyoFM-page.html", RadioStation::tokyoFM},
        {"ParsePage/interFM", "interFM-page.html", RadioStation::interFM},
        {"ParsePage/interFMEmpty", "interFM-empty.html", RadioStation::interFM},
    };
    for (const auto& page : pages) {
        // The library keeps its own copy of the page, so the temporary string may end with this
        // statement.
        benchmark::RegisterBenchmark(page.name, parsePage, readFixture(page.fixture), page.station)
            ->Unit(benchmark::kMicrosecond);
    }
    for (RadioStation station : RadioStations::allCases) {
        // One page goes to both benchmarks, so that their rates can be compared directly.
        const std::string page = LivePages::livePage(station);
        const std::string id(rawValue(station));
        benchmark::RegisterBenchmark(("ParseLivePage/" + id).c_str(), parsePage, page, station)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("ValidateUtf8/" + id).c_str(), validateUtf8, page)
            ->Unit(benchmark::kMicrosecond);
    }
    for (RadioStation station : RadioStations::allCases) {
        for (StationPages::RunawayPage& runaway : StationPages::runawayPages(station)) {
            const std::string name =
                "ParseRunaway/" + std::string(rawValue(station)) + "/" + runaway.name;
            // A single iteration, so the time shown is that of one parse and not an average.
            benchmark::RegisterBenchmark(name.c_str(), parsePage, std::move(runaway.page), station)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
        }
    }
    // The value carries nothing; initialising the constant is what makes the lambda run.
    return true;
}();

} // namespace
