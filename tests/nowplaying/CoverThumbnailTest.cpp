// SPDX-License-Identifier: MIT
#include "CoverThumbnail.h"

#include "Fixtures.h"
#include "TestImages.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vips/vips.h>

namespace {

using namespace TestImages;

ImagePtr cmyk(int width, int height)
{
    const ImagePtr inks =
        made([&](VipsImage** out) { return vips_black(out, width, height, "bands", 4, nullptr); });
    const ImagePtr bytes =
        made([&](VipsImage** out) { return vips_cast_uchar(inks.get(), out, nullptr); });
    return made([&](VipsImage** out) {
        return vips_copy(bytes.get(), out, "interpretation", VIPS_INTERPRETATION_CMYK, nullptr);
    });
}

// The cover thumbnail within other limits.
std::optional<Bytes> coverWithin(const Bytes& image, DecodeLimits limits)
{
    std::expected<Bytes, ThumbnailError> thumbnail =
        makeThumbnail(image, {.longestSide = 160, .jpegQuality = 78, .limits = limits});
    if (!thumbnail) {
        return std::nullopt;
    }
    return std::move(*thumbnail);
}

Bytes bytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// Whether this process has mapped the module that holds the thumbnails made with libvips.
bool vipsModuleLoaded()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("pomi-vips-thumbnail") != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(CoverThumbnailTest, FitsTheLongestSideInto160PixelsWithoutEnlarging)
{
    struct Row {
        const char* name;
        Bytes image;
        std::vector<std::pair<int, int>> sizes;
    };

    const Row rows[] = {
        {"landscape JPEG", encode(plain(1200, 800, 128), ".jpg"), {{160, 107}, {160, 106}}},
        {"portrait PNG", encode(plain(800, 1200, 128), ".png"), {{107, 160}, {106, 160}}},
        {"small cover kept", encode(plain(100, 100, 128), ".jpg"), {{100, 100}}},
        {"exactly 160 kept", encode(plain(160, 160, 128), ".png"), {{160, 160}}},
        {"a thin strip", encode(plain(1600, 20, 128), ".webp"), {{160, 2}}},
        // AVIF, a HEIF, takes the full-decode path, away from any preview stored in the file.
        {"landscape AVIF", encode(plain(1200, 800, 128), ".avif"), {{160, 107}, {160, 106}}},
        {"progressive JPEG", encode(plain(1200, 800, 128), ".jpg[interlace]"), {{160, 107}}},
        {"grey JPEG", encode(plain(400, 1000, 128).get(), ".jpg"), {{64, 160}}},
        {"odd sizes", encode(plain(1201, 799, 128), ".jpg"), {{160, 106}}},
        {"CMYK JPEG", encode(cmyk(1200, 800), ".jpg"), {{160, 107}, {160, 106}}},
        // Each frame is one pixel; only the canvas of the frame that is decoded counts.
        {"sparse animation, 60 frames of 1000 x 1000",
         makeSparseAnimatedGif(1000, 1000, 60),
         {{160, 160}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<Bytes> thumbnail = makeCoverThumbnail(row.image);
        ASSERT_TRUE(thumbnail.has_value());
        EXPECT_TRUE(isJpeg(*thumbnail));
        const ImagePtr decoded = decode(*thumbnail);
        const std::pair size{vips_image_get_width(decoded.get()),
                             vips_image_get_height(decoded.get())};
        EXPECT_NE(std::find(row.sizes.begin(), row.sizes.end(), size), row.sizes.end())
            << size.first << "x" << size.second;
    }
}

TEST(CoverThumbnailTest, AppliesTheOrientationTag)
{
    // Each picture is stored turned so that, with its orientation tag applied, it is a
    // 300 x 200 landscape whose top half is white.
    struct Row {
        const char* name;
        const char* suffix;
        int orientation;
        int width;
        int height;
        Side storedBright;
    };

    const Row rows[] = {
        {"rotate 90 clockwise", ".jpg", 6, 200, 300, Side::Left},
        {"rotate 90 anticlockwise", ".jpg", 8, 200, 300, Side::Right},
        {"upside down", ".jpg", 3, 300, 200, Side::Bottom},
        {"mirrored top to bottom", ".jpg", 4, 300, 200, Side::Bottom},
        {"transposed", ".jpg", 5, 200, 300, Side::Left},
        {"transversed", ".jpg", 7, 200, 300, Side::Right},
        {"TIFF, decoded whole", ".tif", 6, 200, 300, Side::Left},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ImagePtr stored = withInt(brightHalf(row.width, row.height, row.storedBright).get(),
                                        VIPS_META_ORIENTATION, row.orientation);
        const std::optional<Bytes> thumbnail = makeCoverThumbnail(encode(stored, row.suffix));
        ASSERT_TRUE(thumbnail.has_value());
        const ImagePtr upright = decode(*thumbnail);
        const int width = vips_image_get_width(upright.get());
        const int height = vips_image_get_height(upright.get());
        ASSERT_EQ(width, 160);
        ASSERT_GE(height, 106);
        ASSERT_LE(height, 107);
        EXPECT_GT(meanOf(upright.get(), 0, 0, width, height / 4), 230);
        EXPECT_LT(meanOf(upright.get(), 0, height - height / 4, width, height / 4), 25);
    }
}

TEST(CoverThumbnailTest, EveryOrientationEndsWithTheRightCornerTopLeft)
{
    // The EXIF meaning of each tag: where the stored picture has the corner that is seen at the
    // top left. Mirrored and turned tags alike, so a left-right mix-up shows.
    struct Row {
        int orientation;
        bool storedRight;
        bool storedBottom;
    };

    const Row rows[] = {
        {1, false, false}, {2, true, false}, {3, true, true}, {4, false, true},
        {5, false, false}, {6, false, true}, {7, true, true}, {8, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.orientation);
        const bool turned = row.orientation >= 5;
        const int width = turned ? 200 : 300;
        const int height = turned ? 300 : 200;
        const ImagePtr dark = plain(width, height, 0);
        const ImagePtr corner = plain(width / 2, height / 2, 255);
        const ImagePtr stored = made([&](VipsImage** out) {
            return vips_insert(dark.get(), corner.get(), out, row.storedRight ? width / 2 : 0,
                               row.storedBottom ? height / 2 : 0, nullptr);
        });
        const std::optional<Bytes> thumbnail = makeCoverThumbnail(
            encode(withInt(stored.get(), VIPS_META_ORIENTATION, row.orientation), ".jpg"));
        ASSERT_TRUE(thumbnail.has_value());
        const ImagePtr upright = decode(*thumbnail);
        ASSERT_EQ(vips_image_get_width(upright.get()), 160);
        EXPECT_GT(meanOf(upright.get(), 10, 10, 60, 30), 230);
        EXPECT_LT(meanOf(upright.get(), 90, 10, 60, 30), 25);
        EXPECT_LT(meanOf(upright.get(), 10, 65, 60, 30), 25);
    }
}

// Each test runs in a process of its own, so nothing before this one has loaded the module.
TEST(CoverThumbnailTest, LoadsTheVipsModuleOnlyForACoverThatNeedsIt)
{
    const Bytes jpeg = encode(plain(640, 480, 128), ".jpg");
    const Bytes png = encode(plain(640, 480, 128), ".png");
    ASSERT_FALSE(vipsModuleLoaded());

    ASSERT_TRUE(makeCoverThumbnail(jpeg).has_value());
    EXPECT_FALSE(makeCoverThumbnail(bytesOf("not an image at all")).has_value());
    EXPECT_FALSE(vipsModuleLoaded()) << "a JPEG cover is made in the process itself";

    const std::optional<Bytes> fromPng = makeCoverThumbnail(png);
    ASSERT_TRUE(fromPng.has_value());
    EXPECT_TRUE(vipsModuleLoaded());
    const ImagePtr decoded = decode(*fromPng);
    EXPECT_EQ(vips_image_get_width(decoded.get()), 160);
    EXPECT_EQ(vips_image_get_height(decoded.get()), 120);
}

TEST(CoverThumbnailTest, TakesTheFirstFrameOfAnAnimation)
{
    // Three 100 x 100 frames stacked as vips keeps them; only the first is white.
    const ImagePtr first = plain(100, 100, 255);
    const ImagePtr rest = plain(100, 200, 0);
    const ImagePtr frames = made([&](VipsImage** out) {
        return vips_join(first.get(), rest.get(), out, VIPS_DIRECTION_VERTICAL, nullptr);
    });
    const ImagePtr animation = withInt(frames.get(), VIPS_META_PAGE_HEIGHT, 100);

    const std::optional<Bytes> thumbnail = makeCoverThumbnail(encode(animation, ".gif"));

    ASSERT_TRUE(thumbnail.has_value());
    const ImagePtr decoded = decode(*thumbnail);
    EXPECT_EQ(vips_image_get_width(decoded.get()), 100);
    EXPECT_EQ(vips_image_get_height(decoded.get()), 100);
    EXPECT_GT(meanOf(decoded.get(), 0, 0, 100, 100), 230);
}

TEST(CoverThumbnailTest, GivesNothingForWhatIsNotACoverImage)
{
    const Bytes jpeg = encode(plain(64, 64, 128), ".jpg");

    struct Row {
        const char* name;
        Bytes input;
    };

    const Row rows[] = {
        {"empty", {}},
        {"text", bytesOf("<html><body>not found</body></html>")},
        {"JPEG header cut short", Bytes(jpeg.begin(), jpeg.begin() + 20)},
        {"PNG signature then noise", bytesOf("\x89PNG\r\n\x1a\nnothing of a PNG follows")},
        // A document format, rendered by a loader that a cover never needs.
        {"SVG", bytesOf("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">"
                        "<rect width=\"100\" height=\"100\" fill=\"red\"/></svg>")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(makeCoverThumbnail(row.input).has_value());
    }
    EXPECT_TRUE(makeCoverThumbnail(jpeg).has_value()) << "the cut was made from a good image";
}

TEST(CoverThumbnailTest, RefusesAnImageThatDecodesToAnEnormousPixelCount)
{
    // A complete, valid 30000 x 30000 PNG, 1-bit grey and all zero, about 110 KB deflated. It was
    // written once with python3's zlib and struct: the signature, an IHDR chunk (bit depth 1,
    // colour type 0), one IDAT chunk holding every row (a zero filter byte and 3750 zero bytes)
    // compressed at level 9, and IEND. Decoded it would be 900 million pixels.
    const std::string png = readFixture("huge-dimensions.png");

    EXPECT_FALSE(makeCoverThumbnail(bytesOf(png)).has_value());
}

TEST(CoverThumbnailTest, AProgressiveJpegIsHeldToTheMemoryLimit)
{
    // 2000 x 2000 without chroma subsampling: a progressive decode holds 24 MB of coefficients,
    // a baseline one a band of rows.
    const Bytes baseline = makePhotoJpeg(2000, 2000, ".jpg[Q=90,subsample_mode=off]");
    const Bytes progressive = makePhotoJpeg(2000, 2000, ".jpg[Q=90,subsample_mode=off,interlace]");
    const DecodeLimits eightMegabytes{.maxDecodeTime = std::chrono::seconds(60),
                                      .maxJpegMemory = 8'000'000};

    EXPECT_TRUE(coverWithin(baseline, eightMegabytes).has_value());
    EXPECT_FALSE(coverWithin(progressive, eightMegabytes).has_value());
    EXPECT_TRUE(coverWithin(progressive, {.maxDecodeTime = std::chrono::seconds(60)}).has_value());
}

TEST(CoverThumbnailTest, GivesUpAJpegThatRepeatsItsScans)
{
    using std::chrono::milliseconds;
    using std::chrono::seconds;
    const DecodeLimits lenient{.maxJpegScans = 100'000, .maxDecodeTime = seconds(60)};

    struct Row {
        const char* name;
        Bytes jpeg;
        DecodeLimits limits;
        bool decodes;
    };

    // A copy of a scan costs a few bytes and a pass over every block of the picture: unbounded,
    // the large one below would take several seconds.
    const Bytes small = makeRepeatedScanJpeg(64, 64, 200);
    const Bytes large = makeRepeatedScanJpeg(4000, 4000, 90);
    // Decoders skip stray bytes ahead of a marker, so this is still the same picture.
    Bytes strayByte = small;
    strayByte.insert(strayByte.begin() + 2, 0x00);
    const Row rows[] = {
        {"small, over the scan limit", small, {}, false},
        {"small, under a higher scan limit", small, {.maxJpegScans = 300}, true},
        {"large, past the time limit",
         large,
         {.maxJpegScans = 100'000, .maxDecodeTime = milliseconds(10)},
         false},
        {"large, in ample time", large, lenient, true},
        {"full size, thousands of scans, default limits",
         makeRepeatedScanJpeg(7000, 7000, 1000),
         {},
         false},
        {"a stray byte after the start marker", strayByte, {}, false},
        {"a stray byte, under a higher scan limit", strayByte, {.maxJpegScans = 300}, true},
        // CMYK goes through vips, whose loader reads every scan in one uninterruptible call.
        {"CMYK, over the scan limit", makeRepeatedScanJpeg(64, 64, 200, true), {}, false},
        {"CMYK, under a higher scan limit",
         makeRepeatedScanJpeg(64, 64, 200, true),
         {.maxJpegScans = 300},
         true},
        {"CMYK, thousands of scans, ample time",
         makeRepeatedScanJpeg(2000, 2000, 1000, true),
         {.maxDecodeTime = seconds(60)},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(coverWithin(row.jpeg, row.limits).has_value(), row.decodes);
    }
}

TEST(CoverThumbnailTest, TheTimeLimitHoldsForEveryFormat)
{
    using std::chrono::milliseconds;
    using std::chrono::seconds;

    struct Row {
        const char* name;
        Bytes image;
    };

    const Row rows[] = {
        {"JPEG", encode(plain(3000, 3000, 90), ".jpg")},
        {"PNG, streamed", encode(plain(2000, 2000, 90), ".png")},
        {"WebP, scaled while decoding", encode(plain(3000, 3000, 90), ".webp")},
        {"TIFF, decoded whole", encode(plain(3000, 3000, 90), ".tif")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(coverWithin(row.image, {.maxDecodeTime = milliseconds(1)}));
        EXPECT_TRUE(coverWithin(row.image, {.maxDecodeTime = seconds(60)}));
    }
}

TEST(CoverThumbnailTest, DecodersThatCannotBeStoppedGetSmallerPictures)
{
    // AVIF is decoded in one call that the time limit cannot interrupt, and a PNG's rows all
    // before the limit is looked at, so their size is bounded whatever the time allowed.
    const DecodeLimits lenient{.maxDecodeTime = std::chrono::seconds(60)};
    for (const char* format : {".avif[effort=0]", ".png"}) {
        SCOPED_TRACE(format);
        EXPECT_TRUE(coverWithin(encode(plain(2048, 2048, 90), format), lenient));
        EXPECT_FALSE(coverWithin(encode(plain(2048, 2049, 90), format), lenient));
    }
}

} // namespace
