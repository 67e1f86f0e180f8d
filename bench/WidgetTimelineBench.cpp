#include "BundleInfo.h"
#include "CurlTransport.h"
#include "Fixtures.h"
#include "HttpsTestServer.h"
#include "MemoryDefaultsStore.h"
#include "PomiRadioWidget.h"
#include "RadioTimeline.h"
#include "TestImages.h"
#include "WidgetFrame.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

namespace {

class DiscardingLogSink final : public LogSink {
public:
    void write(const LogLine&) override {}
};

// What a placed widget's refresh costs: the sample J-WAVE page and its cover over a fresh TLS
// connection from 127.0.0.1 (the cover reused from the widget's cache after the first run), with
// the widget's time limits, then the entry drawn as the host draws it at two device pixels per
// point.
struct LoopbackWidget {
    RadioSettings settings = RadioSettings::builtIn();
    HttpsTestServer server{{settings.jWaveHost, settings.coverImageHost}};
    std::string page = readFixture("jWave-page.html");
    Bytes cover = makeTestJpeg(640, 640);
    std::shared_ptr<const RadioServices> services = std::make_shared<const RadioServices>(
        RadioServices{.settings = settings,
                      .transport = std::make_shared<CurlTransport>(server.transportOptions()),
                      .defaults = std::make_shared<MemoryDefaultsStore>()});
    Logger log{std::string(widgetIdentifier), "RadioTimeline",
               std::make_shared<DiscardingLogSink>()};
    RadioTimeline provider{services, log};
    WidgetDeclaration declaration = PomiRadioWidget::declaration(services, log);

    LoopbackWidget()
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

    RadioEntry timeline()
    {
        return provider.timeline({}, {.family = WidgetFamily::systemSmall, .isPreview = false})
            .entries.front();
    }

    QImage draw(const RadioEntry& entry, WidgetFamily family)
    {
        return renderWidget(declaration, WidgetEntry(entry), family, 2);
    }
};

bool live(const RadioEntry& entry)
{
    return entry.reading.status == RadioStatus::live && entry.reading.artwork.has_value();
}

void BM_WidgetTimeline(benchmark::State& state)
{
    LoopbackWidget widget;
    widget.timeline();
    for (auto _ : state) {
        const RadioEntry entry = widget.timeline();
        if (!live(entry)) {
            state.SkipWithError("the loopback timeline was not live with a cover");
            break;
        }
        benchmark::DoNotOptimize(entry);
    }
}

void BM_WidgetDrawing(benchmark::State& state, WidgetFamily family)
{
    LoopbackWidget widget;
    const RadioEntry entry = widget.timeline();
    if (!live(entry)) {
        state.SkipWithError("the loopback timeline was not live with a cover");
        return;
    }
    for (auto _ : state) {
        const QImage image = widget.draw(entry, family);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_WidgetTimelineAndDrawing(benchmark::State& state, WidgetFamily family)
{
    LoopbackWidget widget;
    widget.timeline();
    for (auto _ : state) {
        const RadioEntry entry = widget.timeline();
        if (!live(entry)) {
            state.SkipWithError("the loopback timeline was not live with a cover");
            break;
        }
        const QImage image = widget.draw(entry, family);
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

BENCHMARK(BM_WidgetTimeline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_WidgetDrawing, small, WidgetFamily::systemSmall)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_WidgetDrawing, medium, WidgetFamily::systemMedium)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_WidgetTimelineAndDrawing, small, WidgetFamily::systemSmall)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_WidgetTimelineAndDrawing, medium, WidgetFamily::systemMedium)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Drawing needs an application; the benchmark draws off screen.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
