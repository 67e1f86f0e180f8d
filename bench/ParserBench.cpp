#include "Fixtures.h"
#include "RadioPageParser.h"
#include "RadioSettings.h"
#include "RadioStation.h"
#include "StationPages.h"

#include <string>

#include <benchmark/benchmark.h>

namespace {

const std::string coverHost = RadioSettings::builtIn().coverImageHost;

void parsePage(benchmark::State& state, const std::string& page, RadioStation station)
{
    for (auto _ : state) {
        ParseResult result = RadioPageParser::parse(page, station, coverHost);
        benchmark::DoNotOptimize(result);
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
        benchmark::RegisterBenchmark(page.name, parsePage, readFixture(page.fixture), page.station)
            ->Unit(benchmark::kMicrosecond);
    }
    for (RadioStation station : RadioStations::allCases) {
        for (StationPages::RunawayPage& runaway : StationPages::runawayPages(station)) {
            const std::string name =
                "ParseRunaway/" + std::string(rawValue(station)) + "/" + runaway.name;
            benchmark::RegisterBenchmark(name.c_str(), parsePage, std::move(runaway.page), station)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
        }
    }
    return true;
}();

} // namespace
