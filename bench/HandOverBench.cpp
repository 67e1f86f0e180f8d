// SPDX-License-Identifier: MIT
// What the running application does with one hand-over of a megabyte of links, on its GUI
// thread: the request decoded and the links followed. The whole of it is the longest the window
// is held, since the channel reads the message in slices in between other events.
#include "InstanceRequest.h"
#include "LinkOpener.h"
#include "LoopTimer.h"
#include "MemoryDefaultsStore.h"
#include "MemoryLogSink.h"
#include "OnAirApplication.h"
#include "ReadingSource.h"
#include "WidgetCenter.h"

#include <benchmark/benchmark.h>

#include <QWidget>

namespace {

class QuietSource final : public ReadingSource {
public:
    RadioReading fetchReading(RadioStation, std::stop_token) override { return {}; }

    std::optional<RadioReading> cachedReading(RadioStation) override { return std::nullopt; }
};

class IdleTimer final : public LoopTimer {
public:
    void start(std::chrono::seconds, std::function<void()>) override {}
};

class NoWidgets final : public WidgetCenter {
public:
    void reloadTimelines(const std::string&) override {}
};

class NoLinks final : public LinkOpener {
public:
    void open(const QUrl&) override {}
};

void megabyteHandOver(benchmark::State& state)
{
    InstanceRequest request{InstanceRequest::Command::links, {}};
    std::size_t bytes = 0;
    while (bytes < 1024 * 1024 - 64) {
        request.links.emplace_back(request.links.size() % 2 == 0 ? "pomionair://station/interFM"
                                                                 : "pomionair://station/tokyoFM");
        bytes += request.links.back().size() + 9;
    }
    const std::string line = encodeRequest(request);

    MemoryDefaultsStore store;
    QuietSource source;
    IdleTimer timer;
    NoWidgets widgets;
    NoLinks links;
    PanelViews views;
    views.makeMainWindow = [](RadioPanels&) { return std::make_unique<QWidget>(); };
    RadioPanels panels(PanelServices{.defaults = store,
                                     .source = source,
                                     .timer = timer,
                                     .widgetCenter = widgets,
                                     .linkOpener = links,
                                     .logSink = std::make_shared<MemoryLogSink>(),
                                     .coversDirectory = {},
                                     // Fetches are not what is measured.
                                     .runInBackground = [](std::function<void()>) {}},
                       views);
    for (auto _ : state) {
        performRequest(panels, *decodeRequest(line));
    }
    state.counters["links"] = static_cast<double>(request.links.size());
    state.counters["bytes"] = static_cast<double>(line.size());
}

} // namespace

BENCHMARK(megabyteHandOver)->Unit(benchmark::kMillisecond);
