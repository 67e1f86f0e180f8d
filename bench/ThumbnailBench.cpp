#include "CoverThumbnail.h"
#include "TestImages.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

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

void BM_CoverThumbnail(benchmark::State& state)
{
    const Bytes& photo =
        photoOfSize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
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

// A full-size camera photo, the largest picture a user is likely to hand over, and a large cover
// as the image host serves them.
BENCHMARK(BM_CoverThumbnail)->Args({4000, 3000})->Args({1200, 1200})->Unit(benchmark::kMillisecond);

} // namespace
