// SPDX-License-Identifier: MIT
#pragma once

#include "Bytes.h"

#include <memory>
#include <stdexcept>

#include <vips/vips.h>

// Real images for tests and benchmarks, made with libvips.
namespace TestImages {

struct ImageUnref {
    void operator()(VipsImage* image) const noexcept { g_object_unref(image); }
};

using ImagePtr = std::unique_ptr<VipsImage, ImageUnref>;

// Starts vips once; throws when it cannot.
void startVips();

// Runs a vips operation that makes one image and owns its result; throws with vips's error.
template <typename Operation>
ImagePtr made(Operation operation)
{
    startVips();
    VipsImage* out = nullptr;
    const int failed = operation(&out);
    ImagePtr owned(out);
    if (failed != 0 || !owned) {
        throw std::runtime_error(vips_error_buffer());
    }
    return owned;
}

// The image in the format of the file suffix, with options: ".jpg[Q=90]", ".png".
Bytes encode(VipsImage* image, const char* suffix);
Bytes encode(const ImagePtr& image, const char* suffix);
ImagePtr decode(const Bytes& bytes);

// A three-band picture of one grey level.
ImagePtr plain(int width, int height, double level);

enum class Side { Top, Bottom, Left, Right };

// White on one half, black on the other, so the output shows which way the picture turned.
ImagePtr brightHalf(int width, int height, Side side);

// The image with an integer field set; the metadata is only set on a private copy.
ImagePtr withInt(VipsImage* image, const char* field, int value);

// The mean pixel value over the area.
double meanOf(VipsImage* image, int left, int top, int width, int height);

bool isJpeg(const Bytes& bytes);

} // namespace TestImages

// A JPEG of the given size.
Bytes makeTestJpeg(int width, int height);

// A JPEG that compresses like a photo (noise in three colours), about 100 KB a megapixel at
// the suffix's quality: ".jpg[Q=90]", or ".jpg[Q=90,interlace]" for a progressive one.
Bytes makePhotoJpeg(int width, int height, const char* suffix = ".jpg[Q=90]");

// A progressive JPEG of one grey level whose last scan is repeated extraScans more times: each
// copy is a few bytes, yet a decoder goes over every block of the picture for it. A CMYK one
// has four inks instead of three colours.
Bytes makeRepeatedScanJpeg(int width, int height, int extraScans, bool cmyk = false);

// An animated GIF of `frames` frames on a width x height canvas, each frame a single pixel:
// a few bytes per frame, whatever the canvas.
Bytes makeSparseAnimatedGif(int width, int height, int frames);
