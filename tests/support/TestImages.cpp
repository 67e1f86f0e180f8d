#include "TestImages.h"

namespace TestImages {

void startVips()
{
    if (VIPS_INIT("pomi-tests") != 0) {
        throw std::runtime_error("vips did not start");
    }
}

Bytes encode(VipsImage* image, const char* suffix)
{
    void* buffer = nullptr;
    std::size_t length = 0;
    if (vips_image_write_to_buffer(image, suffix, &buffer, &length, nullptr) != 0) {
        throw std::runtime_error(vips_error_buffer());
    }
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    Bytes encoded(bytes, bytes + length);
    g_free(buffer);
    return encoded;
}

} // namespace TestImages

Bytes makeTestJpeg(int width, int height)
{
    using namespace TestImages;
    const ImagePtr ramp =
        made([&](VipsImage** out) { return vips_xyz(out, width, height, nullptr); });
    const ImagePtr pixels =
        made([&](VipsImage** out) { return vips_cast_uchar(ramp.get(), out, nullptr); });
    return encode(pixels.get(), ".jpg[Q=90]");
}
