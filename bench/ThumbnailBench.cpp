// SPDX-License-Identifier: MIT
#include "CoverThumbnail.h"
#include "TestImages.h"

#include <cstdio>
#include <jpeglib.h>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <vips/vips.h>

namespace {

using TestImages::ImagePtr;
using TestImages::made;

// One colour band: a diagonal ramp with grain blurred to the size of photographic detail, so the
// JPEG carries about as much entropy as a photo does (a flat colour would decode unrealistically
// fast).
ImagePtr band(int width, int height, double xWeight, double yWeight)
{
    const ImagePtr xy =
        made([&](VipsImage** out) { return vips_xyz(out, width, height, nullptr); });
    const ImagePtr x =
        made([&](VipsImage** out) { return vips_extract_band(xy.get(), out, 0, nullptr); });
    const ImagePtr y =
        made([&](VipsImage** out) { return vips_extract_band(xy.get(), out, 1, nullptr); });
    const ImagePtr xRamp = made([&](VipsImage** out) {
        return vips_linear1(x.get(), out, xWeight * 200.0 / width, 20.0, nullptr);
    });
    const ImagePtr yRamp = made([&](VipsImage** out) {
        return vips_linear1(y.get(), out, yWeight * 200.0 / height, 0.0, nullptr);
    });
    const ImagePtr ramp =
        made([&](VipsImage** out) { return vips_add(xRamp.get(), yRamp.get(), out, nullptr); });
    const ImagePtr noise = made([&](VipsImage** out) {
        return vips_gaussnoise(out, width, height, "mean", 0.0, "sigma", 20.0, nullptr);
    });
    const ImagePtr grain =
        made([&](VipsImage** out) { return vips_gaussblur(noise.get(), out, 1.5, nullptr); });
    return made([&](VipsImage** out) { return vips_add(ramp.get(), grain.get(), out, nullptr); });
}

Bytes photoLikeJpeg(int width, int height)
{
    const ImagePtr red = band(width, height, 1.0, 0.0);
    const ImagePtr green = band(width, height, 0.0, 1.0);
    const ImagePtr blue = band(width, height, 0.5, 0.5);
    VipsImage* bands[] = {red.get(), green.get(), blue.get()};
    const ImagePtr joined =
        made([&](VipsImage** out) { return vips_bandjoin(bands, out, 3, nullptr); });
    const ImagePtr pixels =
        made([&](VipsImage** out) { return vips_cast_uchar(joined.get(), out, nullptr); });
    const ImagePtr srgb = made([&](VipsImage** out) {
        return vips_copy(pixels.get(), out, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr);
    });
    return TestImages::encode(srgb.get(), ".jpg[Q=90]");
}

// Made once per size: generating a 12-megapixel picture takes far longer than thumbnailing it.
const Bytes& photoOfSize(int width, int height)
{
    static std::map<std::pair<int, int>, Bytes> photos;
    auto [entry, added] = photos.try_emplace({width, height});
    if (added) {
        entry->second = photoLikeJpeg(width, height);
    }
    return entry->second;
}

// The floor a JPEG thumbnail is measured against: libjpeg at 1/8 scale, to RGB, nothing else.
// Every byte of the file is still entropy-decoded, which is most of the work.
bool decodeAtEighthScale(const Bytes& jpeg, std::vector<JSAMPLE>& pixels)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = 8;
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const std::size_t stride = std::size_t{info.output_width} * 3;
    pixels.resize(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return !pixels.empty();
}

const Bytes& photoOf(const benchmark::State& state)
{
    const Bytes& photo =
        photoOfSize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    return photo;
}

void BM_CoverThumbnail(benchmark::State& state)
{
    const Bytes& photo = photoOf(state);
    state.counters["source_bytes"] = static_cast<double>(photo.size());
    for (auto _ : state) {
        std::optional<Bytes> thumbnail = makeCoverThumbnail(photo);
        if (!thumbnail) {
            state.SkipWithError("no thumbnail");
            break;
        }
        benchmark::DoNotOptimize(thumbnail);
    }
}

void BM_EighthScaleDecode(benchmark::State& state)
{
    const Bytes& photo = photoOf(state);
    std::vector<JSAMPLE> pixels;
    for (auto _ : state) {
        benchmark::DoNotOptimize(decodeAtEighthScale(photo, pixels));
    }
}

// A full-size camera photo, the largest picture a user is likely to hand over, and covers as the
// image host serves them. vips works on a thread of its own, so the process's CPU time is the
// one that counts, and wall time shows the wait.
void photoSizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Args({4000, 3000})->Args({1200, 1200})->Args({640, 640});
    benchmark->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
}

BENCHMARK(BM_EighthScaleDecode)->Apply(photoSizes);
BENCHMARK(BM_CoverThumbnail)->Apply(photoSizes);

// A picture the user picks as a cover, 7000 x 7000 and progressive, with and without chroma
// subsampling (range 1: 1 = 4:4:4). A progressive decode holds every coefficient until the last
// scan, so the first needs 147 MB and the second twice that, which the memory limit refuses.
// Run alone under /usr/bin/time -v for the peak (the picture's making included):
//   pomi_bench --benchmark_filter=BM_PickedProgressivePhoto
void BM_PickedProgressivePhoto(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const Bytes photo = makePhotoJpeg(
        side, side,
        state.range(1) != 0 ? ".jpg[Q=85,interlace,subsample_mode=off]" : ".jpg[Q=85,interlace]");
    const ThumbnailSettings picked{.longestSide = 240,
                                   .jpegQuality = 85,
                                   .limits = {.maxDecodeTime = std::chrono::seconds(5)},
                                   .refuseDamaged = true};
    bool madeOne = false;
    for (auto _ : state) {
        madeOne = makeThumbnail(photo, picked).has_value();
    }
    state.counters["source_bytes"] = static_cast<double>(photo.size());
    state.counters["thumbnail"] = madeOne ? 1 : 0;
}

BENCHMARK(BM_PickedProgressivePhoto)
    ->Args({7000, 0})
    ->Args({7000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Runaway covers: a progressive JPEG whose last scan is repeated. Unbounded, the cost grows with
// the pixels times the scans; the scan limit and the time limit cap it.
void BM_RepeatedScanCover(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const Bytes jpeg = makeRepeatedScanJpeg(side, side, static_cast<int>(state.range(1)));
    state.counters["source_bytes"] = static_cast<double>(jpeg.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(makeCoverThumbnail(jpeg));
    }
}

BENCHMARK(BM_RepeatedScanCover)
    ->ArgsProduct({{1000, 2000, 4000, 7000}, {10, 100, 1000, 10000}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Compact files on large canvases: a flat picture costs a few bytes in any of these formats and
// as many pixels to decode as its canvas holds. The time limit stops the decoders that work in
// steps; the others are held to fewer pixels.
const Bytes& flatCanvas(int side, const char* suffix)
{
    static std::map<std::pair<int, std::string>, Bytes> canvases;
    auto [entry, added] = canvases.try_emplace({side, suffix});
    if (added) {
        const ImagePtr black =
            made([&](VipsImage** out) { return vips_black(out, side, side, "bands", 3, nullptr); });
        const ImagePtr pixels =
            made([&](VipsImage** out) { return vips_cast_uchar(black.get(), out, nullptr); });
        entry->second = TestImages::encode(pixels.get(), suffix);
    }
    return entry->second;
}

void runLargeCanvas(benchmark::State& state, const char* suffix)
{
    const Bytes& image = flatCanvas(static_cast<int>(state.range(0)), suffix);
    state.counters["source_bytes"] = static_cast<double>(image.size());
    bool made = false;
    for (auto _ : state) {
        made = makeCoverThumbnail(image).has_value();
    }
    state.counters["artwork"] = made ? 1 : 0;
}

void BM_LargeCanvasPng(benchmark::State& state)
{
    runLargeCanvas(state, ".png");
}

void BM_LargeCanvasWebp(benchmark::State& state)
{
    runLargeCanvas(state, ".webp");
}

void BM_LargeCanvasAvif(benchmark::State& state)
{
    runLargeCanvas(state, ".avif[effort=0]");
}

void BM_LargeCanvasJxl(benchmark::State& state)
{
    runLargeCanvas(state, ".jxl");
}

void canvasSides(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Arg(1000)->Arg(2000)->Arg(4000)->Arg(7000);
    benchmark->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
}

BENCHMARK(BM_LargeCanvasPng)->Apply(canvasSides);
BENCHMARK(BM_LargeCanvasWebp)->Apply(canvasSides);
BENCHMARK(BM_LargeCanvasAvif)->Apply(canvasSides);
BENCHMARK(BM_LargeCanvasJxl)->Apply(canvasSides);

} // namespace
