#include "CurlTransport.h"
#include "Fixtures.h"
#include "HttpsTestServer.h"
#include "MemoryDefaultsStore.h"
#include "RadioClient.h"
#include "TestImages.h"

#include <benchmark/benchmark.h>

namespace {

// The sample J-WAVE page and its covers, served under the built-in host names from 127.0.0.1.
struct LoopbackStation {
    RadioSettings settings = RadioSettings::builtIn();
    HttpsTestServer server{{settings.jWaveHost, settings.coverImageHost}};
    std::shared_ptr<CurlTransport> transport =
        std::make_shared<CurlTransport>(server.transportOptions());
    std::string page = readFixture("jWave-page.html");
    Bytes cover = makeTestJpeg(640, 640);

    LoopbackStation()
    {
        server.https().Get("/songlist/", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(page, "text/html; charset=utf-8");
        });
        server.https().Get(R"(/image/[0-9a-fA-F]{40})",
                           [this](const httplib::Request&, httplib::Response& res) {
                               res.set_content(reinterpret_cast<const char*>(cover.data()),
                                               cover.size(), "image/jpeg");
                           });
    }
};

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
