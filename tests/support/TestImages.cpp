#include "TestImages.h"

#include <string_view>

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

Bytes encode(const ImagePtr& image, const char* suffix)
{
    return encode(image.get(), suffix);
}

ImagePtr decode(const Bytes& bytes)
{
    return made([&](VipsImage** out) {
        *out = vips_image_new_from_buffer(bytes.data(), bytes.size(), "", nullptr);
        return *out == nullptr ? -1 : 0;
    });
}

ImagePtr plain(int width, int height, double level)
{
    const ImagePtr black =
        made([&](VipsImage** out) { return vips_black(out, width, height, "bands", 3, nullptr); });
    const ImagePtr lifted =
        made([&](VipsImage** out) { return vips_linear1(black.get(), out, 1.0, level, nullptr); });
    return made([&](VipsImage** out) { return vips_cast_uchar(lifted.get(), out, nullptr); });
}

ImagePtr brightHalf(int width, int height, Side side)
{
    const bool vertical = side == Side::Top || side == Side::Bottom;
    const ImagePtr first = vertical ? plain(width, height / 2, 255) : plain(width / 2, height, 255);
    const ImagePtr second =
        vertical ? plain(width, height - height / 2, 0) : plain(width - width / 2, height, 0);
    const bool brightFirst = side == Side::Top || side == Side::Left;
    return made([&](VipsImage** out) {
        return vips_join(brightFirst ? first.get() : second.get(),
                         brightFirst ? second.get() : first.get(), out,
                         vertical ? VIPS_DIRECTION_VERTICAL : VIPS_DIRECTION_HORIZONTAL, nullptr);
    });
}

ImagePtr withInt(VipsImage* image, const char* field, int value)
{
    ImagePtr copy = made([&](VipsImage** out) { return vips_copy(image, out, nullptr); });
    vips_image_set_int(copy.get(), field, value);
    return copy;
}

double meanOf(VipsImage* image, int left, int top, int width, int height)
{
    const ImagePtr area = made([&](VipsImage** out) {
        return vips_extract_area(image, out, left, top, width, height, nullptr);
    });
    double mean = 0;
    if (vips_avg(area.get(), &mean, nullptr) != 0) {
        throw std::runtime_error(vips_error_buffer());
    }
    return mean;
}

bool isJpeg(const Bytes& bytes)
{
    return bytes.size() > 2 && bytes[0] == 0xFF && bytes[1] == 0xD8 &&
           vips_foreign_find_load_buffer(bytes.data(), bytes.size()) ==
               std::string_view("VipsForeignLoadJpegBuffer");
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
