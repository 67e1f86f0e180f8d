// SPDX-License-Identifier: MIT
// The cover thumbnail: whatever it makes of the bytes is a JPEG of at most 160 pixels a side
// that decodes again, every pixel of it.

#include "CoverThumbnail.h"
#include "FuzzCheck.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include <vips/vips.h>

namespace {

struct ImageUnref {
    void operator()(VipsImage* image) const noexcept { g_object_unref(image); }
};

constexpr int longestSide = 160;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (VIPS_INIT("pomi-fuzz") != 0) {
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<Bytes> thumbnail = makeCoverThumbnail(Bytes(data, data + size));
    if (!thumbnail) {
        return 0;
    }
    FUZZ_CHECK(thumbnail->size() > 4);
    FUZZ_CHECK((*thumbnail)[0] == 0xFF && (*thumbnail)[1] == 0xD8);

    const char* loader = vips_foreign_find_load_buffer(thumbnail->data(), thumbnail->size());
    FUZZ_CHECK(loader != nullptr && std::string_view(loader) == "VipsForeignLoadJpegBuffer");
    std::unique_ptr<VipsImage, ImageUnref> image(vips_image_new_from_buffer(
        thumbnail->data(), thumbnail->size(), "", "fail", TRUE, nullptr));
    FUZZ_CHECK(image != nullptr);
    const int width = vips_image_get_width(image.get());
    const int height = vips_image_get_height(image.get());
    FUZZ_CHECK(width >= 1 && width <= longestSide);
    FUZZ_CHECK(height >= 1 && height <= longestSide);
    // Reading every pixel proves the whole image decodes, not only its header.
    double average = 0;
    FUZZ_CHECK(vips_avg(image.get(), &average, nullptr) == 0);
    return 0;
}
