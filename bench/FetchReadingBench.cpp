// SPDX-License-Identifier: MIT
#include "LoopbackStation.h"
#include "MemoryDefaultsStore.h"
#include "RadioClient.h"

#include <benchmark/benchmark.h>

namespace {

// Every iteration opens a fresh TLS connection, as every refresh does. With an empty cache the
// cover is downloaded and shrunk too; with a warm cache it is reused. The CPU time is the calling
// thread's, where curl and the cover's decode run; the server's threads are not in it.
void runFetchReading(benchmark::State& state, bool warmCache, LoopbackTrust trust)
{
    LoopbackStation station(trust);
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
    runFetchReading(state, false, LoopbackTrust::testAuthority);
}

void BM_FetchReadingCoverReused(benchmark::State& state)
{
    runFetchReading(state, true, LoopbackTrust::testAuthority);
}

void BM_FetchReadingSystemBundleCoverDownloaded(benchmark::State& state)
{
    runFetchReading(state, false, LoopbackTrust::systemBundleAndTestAuthority);
}

void BM_FetchReadingSystemBundleCoverReused(benchmark::State& state)
{
    runFetchReading(state, true, LoopbackTrust::systemBundleAndTestAuthority);
}

} // namespace

BENCHMARK(BM_FetchReadingCoverDownloaded)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FetchReadingCoverReused)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FetchReadingSystemBundleCoverDownloaded)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FetchReadingSystemBundleCoverReused)->Unit(benchmark::kMillisecond)->UseRealTime();
