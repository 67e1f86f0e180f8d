#include "LoopbackStation.h"
#include "MemoryDefaultsStore.h"
#include "RadioClient.h"

#include <benchmark/benchmark.h>

namespace {

// Every iteration opens a fresh TLS connection, as every refresh does. With an empty cache the
// cover is downloaded and shrunk too; with a warm cache it is reused.
void runFetchReading(benchmark::State& state, bool warmCache)
{
    LoopbackStation station;
    const auto store = std::make_shared<MemoryDefaultsStore>();
    const RadioClient client(
        RadioStation::jWave, false,
        std::make_shared<const RadioServices>(RadioServices{
            .settings = station.settings, .transport = station.transport, .defaults = store}));
    if (warmCache) {
        client.fetchReading();
    }
    for (auto _ : state) {
        if (!warmCache) {
            state.PauseTiming();
            store->setData(RadioClient::cacheKey(RadioStation::jWave), {});
            state.ResumeTiming();
        }
        const RadioReading reading = client.fetchReading();
        if (reading.status != RadioStatus::live || !reading.artwork) {
            state.SkipWithError("the loopback reading was not live with a cover");
            break;
        }
        benchmark::DoNotOptimize(reading);
    }
}

void BM_FetchReadingCoverDownloaded(benchmark::State& state)
{
    runFetchReading(state, false);
}

void BM_FetchReadingCoverReused(benchmark::State& state)
{
    runFetchReading(state, true);
}

} // namespace

BENCHMARK(BM_FetchReadingCoverDownloaded)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FetchReadingCoverReused)->Unit(benchmark::kMillisecond)->UseRealTime();
