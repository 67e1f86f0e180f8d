// SPDX-License-Identifier: MIT
#include "BundleInfo.h"
#include "LoopbackStation.h"
#include "MemoryDefaultsStore.h"
#include "PomiRadioWidget.h"
#include "RadioTimeline.h"
#include "WidgetFrame.h"

#include <benchmark/benchmark.h>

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
    LoopbackStation station;
    std::shared_ptr<const RadioServices> services = std::make_shared<const RadioServices>(
        RadioServices{.settings = station.settings,
                      .transport = station.transport,
                      .defaults = std::make_shared<MemoryDefaultsStore>()});
    Logger log{std::string(widgetIdentifier), "RadioTimeline",
               std::make_shared<DiscardingLogSink>()};
    RadioTimeline provider{services, log};
    WidgetDeclaration declaration = PomiRadioWidget::declaration(services, log);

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

// One timeline per iteration after a warm-up call, then `use` on each entry; a timeline that is
// not live with a cover ends the run as an error.
template <typename Use>
void timelineLoop(benchmark::State& state, LoopbackWidget& widget, Use use)
{
    widget.timeline();
    for (auto _ : state) {
        const RadioEntry entry = widget.timeline();
        if (!live(entry)) {
            state.SkipWithError("the loopback timeline was not live with a cover");
            break;
        }
        use(entry);
    }
}

void BM_WidgetTimeline(benchmark::State& state)
{
    LoopbackWidget widget;
    timelineLoop(state, widget, [](const RadioEntry& entry) { benchmark::DoNotOptimize(entry); });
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
    timelineLoop(state, widget, [&](const RadioEntry& entry) {
        const QImage image = widget.draw(entry, family);
        benchmark::DoNotOptimize(image.constBits());
    });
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
