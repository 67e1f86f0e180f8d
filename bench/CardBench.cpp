// SPDX-License-Identifier: MIT
#include "CardDrawingThread.h"
#include "RadioCard.h"
#include "RadioCardImage.h"
#include "TestImages.h"

#include <string>

#include <benchmark/benchmark.h>

#include <QImage>
#include <QThread>

namespace {

RadioCard liveCard(std::string title)
{
    return {.reading = {.track = RadioTrack{.title = std::move(title),
                                            .artist = "ミナト ユウキ & ザ・ハーバーズ",
                                            .airedAt = "14:38",
                                            .artworkURL = std::nullopt},
                        .checkedAt = std::chrono::system_clock::now(),
                        .status = RadioStatus::live,
                        .detail = std::nullopt,
                        .artwork = makeTestJpeg(160, 160)},
            .station = RadioStation::jWave,
            .compact = false,
            .version = "0.1.0 (57)"};
}

// One full card with its cover at 2 pixels a point, into a fresh image, as `pomi card --png`
// draws it. The first picture, outside the timing, loads the fonts.
void drawCard(benchmark::State& state, const std::string& title)
{
    const RadioCardContent content = radioCardContent(liveCard(title));
    benchmark::DoNotOptimize(radioCardImage(content, 2));
    for (auto _ : state) {
        QImage image = radioCardImage(content, 2);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_CardFull(benchmark::State& state)
{
    drawCard(state, "夜明けの&ラジオ☆ スター");
}

BENCHMARK(BM_CardFull)->Unit(benchmark::kMillisecond);

// The same card drawn as the desktop programs draw it, on the card drawing thread, whose pool
// thread does not split fills; the faces stay open between pictures, as within a refresh.
void BM_CardFullOnTheDrawingThread(benchmark::State& state)
{
    const RadioCardContent content = radioCardContent(liveCard("夜明けの&ラジオ☆ スター"));
    CardDrawingThread& drawing = CardDrawingThread::instance();
    QImage image;
    drawing.run([&] { image = radioCardImage(content, 2); });
    for (auto _ : state) {
        drawing.run([&] { image = radioCardImage(content, 2); });
        benchmark::DoNotOptimize(image.constBits());
    }
}

BENCHMARK(BM_CardFullOnTheDrawingThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// A card whose faces must be opened first: the first picture after an idle time.
void BM_CardFullWithItsFacesOpened(benchmark::State& state)
{
    const RadioCardContent content = radioCardContent(liveCard("夜明けの&ラジオ☆ スター"));
    for (auto _ : state) {
        QImage image;
        QThread* drawing = QThread::create([&] { image = radioCardImage(content, 2); });
        drawing->start();
        drawing->wait();
        delete drawing;
        benchmark::DoNotOptimize(image.constBits());
    }
}

BENCHMARK(BM_CardFullWithItsFacesOpened)->Unit(benchmark::kMillisecond)->UseRealTime();

// A title too long for the card: the size search runs to its end and the title is cut.
void BM_CardFullLongTitle(benchmark::State& state)
{
    std::string title;
    for (int index = 0; index < 12; ++index) {
        title += "とても長い曲名";
    }
    drawCard(state, title);
}

BENCHMARK(BM_CardFullLongTitle)->Unit(benchmark::kMillisecond);

// The content a card draws, cover decoding included.
void BM_CardContent(benchmark::State& state)
{
    const RadioCard card = liveCard("夜明けの&ラジオ☆ スター");
    for (auto _ : state) {
        benchmark::DoNotOptimize(radioCardContent(card));
    }
}

BENCHMARK(BM_CardContent)->Unit(benchmark::kMicrosecond);

} // namespace
