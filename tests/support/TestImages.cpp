#include "TestImages.h"

#include <memory>
#include <stdexcept>

#include <vips/vips.h>

namespace {

struct ImageDeleter {
    void operator()(VipsImage* image) const noexcept { g_object_unref(image); }
};

} // namespace

Bytes makeTestJpeg(int width, int height)
{
    if (VIPS_INIT("pomi-tests") != 0) {
        throw std::runtime_error("vips did not start");
    }
    VipsImage* raw = nullptr;
    if (vips_xyz(&raw, width, height, nullptr) != 0) {
        throw std::runtime_error(vips_error_buffer());
    }
    std::unique_ptr<VipsImage, ImageDeleter> image(raw);
    void* buffer = nullptr;
    std::size_t length = 0;
    if (vips_jpegsave_buffer(image.get(), &buffer, &length, "Q", 90, nullptr) != 0) {
        throw std::runtime_error(vips_error_buffer());
    }
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    Bytes jpeg(bytes, bytes + length);
    g_free(buffer);
    return jpeg;
}
