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

} // namespace TestImages

// A JPEG of the given size.
Bytes makeTestJpeg(int width, int height);
