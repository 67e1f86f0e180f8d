// SPDX-License-Identifier: MIT
#include "TestImages.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <string_view>
#include <vector>

namespace TestImages {

// made() calls this before each operation. VIPS_INIT returns 0 when vips is already running, so
// repeated calls do no harm.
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
    // vips allocates the buffer with GLib, so it goes back through g_free once its bytes are
    // copied.
    g_free(buffer);
    return encoded;
}

Bytes encode(const ImagePtr& image, const char* suffix)
{
    return encode(image.get(), suffix);
}

// vips takes no copy of the encoded bytes and may read pixels from them later, so `bytes` must
// outlive the image returned.
ImagePtr decode(const Bytes& bytes)
{
    return made([&](VipsImage** out) {
        *out = vips_image_new_from_buffer(bytes.data(), bytes.size(), "", nullptr);
        // This loader returns the image instead of a status, so a null becomes the -1 that made()
        // takes as failure.
        return *out == nullptr ? -1 : 0;
    });
}

// Starts from black and adds `level` to each band: 0 * 1.0 + 128 gives 128. vips_linear1 produces
// floating point, so the cast brings the result back to 8 bits and clips it to 0 to 255.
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
    // Takes what the first half's rounded-down division leaves, so odd sizes add up: a height of 5
    // gives 2 white rows and 3 black ones.
    const ImagePtr second =
        vertical ? plain(width, height - height / 2, 0) : plain(width - width / 2, height, 0);
    const bool brightFirst = side == Side::Top || side == Side::Left;
    // vips_join puts its first image at the top or left, so the halves swap places when the white
    // one belongs at the bottom or right.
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

// The mean runs over the bands as well as the pixels: an area half 0 and half 255 gives 127.5. The
// area must lie inside the image, or the extraction fails and made() throws.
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

// The leading bytes are checked before the loader lookup, because the lookup returns null for data
// that no loader claims and a null cannot become a string_view. vips must already be running,
// since the lookup goes through its registered loaders.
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
    // Each pixel holds its own coordinates, x in the first band and y in the second. The cast
    // below clips at 255, so pixel (300, 20) becomes (255, 20).
    const ImagePtr ramp =
        made([&](VipsImage** out) { return vips_xyz(out, width, height, nullptr); });
    const ImagePtr pixels =
        made([&](VipsImage** out) { return vips_cast_uchar(ramp.get(), out, nullptr); });
    return encode(pixels.get(), ".jpg[Q=90]");
}

Bytes makePhotoJpeg(int width, int height, const char* suffix)
{
    using namespace TestImages;
    // Owns the three bands while `in` below refers to them by plain pointer.
    std::vector<ImagePtr> bands;
    for (double sigma : {20.0, 40.0, 60.0}) {
        const ImagePtr noise = made([&](VipsImage** out) {
            return vips_gaussnoise(out, width, height, "mean", 128.0, "sigma", sigma, nullptr);
        });
        bands.push_back(
            made([&](VipsImage** out) { return vips_cast_uchar(noise.get(), out, nullptr); }));
    }
    VipsImage* in[] = {bands[0].get(), bands[1].get(), bands[2].get()};
    const ImagePtr colour =
        made([&](VipsImage** out) { return vips_bandjoin(in, out, 3, nullptr); });
    return encode(colour.get(), suffix);
}

namespace {

// The length is big-endian and counts its own two bytes but not the two of the marker. FF DB 00 43
// gives 67, so the next segment starts at marker + 2 + 67.
std::size_t segmentLength(const Bytes& jpeg, std::size_t marker)
{
    if (marker + 3 >= jpeg.size()) {
        throw std::runtime_error("JPEG segment cut short");
    }
    return static_cast<std::size_t>(jpeg[marker + 2]) << 8 | jpeg[marker + 3];
}

// The end of the entropy-coded data that starts at `position`: the next marker other than a
// stuffed zero or a restart marker.
std::size_t endOfScanData(const Bytes& jpeg, std::size_t position)
{
    for (; position + 1 < jpeg.size(); ++position) {
        const std::uint8_t next = jpeg[position + 1];
        // FF 00 is a data byte and FF D0 to FF D7 are restart markers, so the search passes over
        // them; FF C4 or FF D9 ends the scan.
        if (jpeg[position] == 0xFF && next != 0x00 && (next < 0xD0 || next > 0xD7)) {
            return position;
        }
    }
    throw std::runtime_error("JPEG scan without an end");
}

// Copies the half-open range, `end` not included. `to` and `from` must be different vectors, since
// a vector cannot insert a range of itself.
void append(Bytes& to, const Bytes& from, std::size_t begin, std::size_t end)
{
    to.insert(to.end(), from.begin() + static_cast<std::ptrdiff_t>(begin),
              from.begin() + static_cast<std::ptrdiff_t>(end));
}

// Low byte first: 300 is 0x012C and becomes 2C 01. Bits above the sixteenth are dropped.
void appendLittleEndian16(Bytes& to, int value)
{
    to.push_back(static_cast<std::uint8_t>(value & 0xFF));
    to.push_back(static_cast<std::uint8_t>(value >> 8 & 0xFF));
}

// A progressive JPEG without successive approximation: each scan carries its coefficients at
// full precision, so a copy of the last one is as valid to a decoder as the first.
Bytes fullPrecisionProgressiveJpeg(int width, int height, bool cmyk)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // Set before jpeg_create_compress, which already reports errors through it. The standard
    // handler ends the process on a fatal error instead of returning.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    const int components = cmyk ? 4 : 3;
    info.input_components = components;
    info.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    // Picks the file's colour space from in_color_space, so that field must be set first.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 75, TRUE);
    // Each row gives a component count, the component indexes, the first and last coefficient, and
    // two precision shifts, zero here. One scan carries the DC coefficients of all components; a
    // progressive AC scan may hold just one component. Component 0 comes last, so its scan is the
    // one repeated.
    static const jpeg_scan_info colourScans[] = {
        {3, {0, 1, 2, 0}, 0, 0, 0, 0},
        {1, {1, 0, 0, 0}, 1, 63, 0, 0},
        {1, {2, 0, 0, 0}, 1, 63, 0, 0},
        {1, {0, 0, 0, 0}, 1, 63, 0, 0},
    };
    static const jpeg_scan_info inkScans[] = {
        {4, {0, 1, 2, 3}, 0, 0, 0, 0},  {1, {1, 0, 0, 0}, 1, 63, 0, 0},
        {1, {2, 0, 0, 0}, 1, 63, 0, 0}, {1, {3, 0, 0, 0}, 1, 63, 0, 0},
        {1, {0, 0, 0, 0}, 1, 63, 0, 0},
    };
    info.scan_info = cmyk ? inkScans : colourScans;
    // Must match the table: one DC scan plus one AC scan per component, 1 + 4 or 1 + 3.
    info.num_scans = cmyk ? 5 : 4;
    jpeg_start_compress(&info, TRUE);
    // One row serves the whole picture. A flat picture has no AC coefficients other than zero,
    // which keeps the last scan tiny.
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * static_cast<std::size_t>(components),
                             128);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The buffer and length are final only after jpeg_finish_compress. Destroying the compressor
    // leaves the buffer to the caller, who frees it with free.
    Bytes jpeg(buffer, buffer + length);
    std::free(buffer);
    return jpeg;
}

} // namespace

Bytes makeRepeatedScanJpeg(int width, int height, int extraScans, bool cmyk)
{
    const Bytes jpeg = fullPrecisionProgressiveJpeg(width, height, cmyk);

    std::size_t lastScan = 0;
    // Skips the two-byte start marker, which has no length field.
    std::size_t position = 2;
    while (position + 1 < jpeg.size() && jpeg[position + 1] != 0xD9) {
        if (jpeg[position] != 0xFF) {
            throw std::runtime_error("JPEG marker expected");
        }
        const std::size_t headerEnd = position + 2 + segmentLength(jpeg, position);
        if (jpeg[position + 1] == 0xDA) {
            lastScan = position;
            // A scan's length covers just its header, so the end of the data behind it has to be
            // searched for.
            position = endOfScanData(jpeg, headerEnd);
        } else {
            position = headerEnd;
        }
    }
    // Zero can stand for no scan, because the walk starts at offset 2.
    if (lastScan == 0) {
        throw std::runtime_error("not a JPEG with scans");
    }
    Bytes repeated;
    // With the last scan at 700 and the end marker at 720, three extra scans give 720 + 3 * 20 + 2
    // = 782 bytes. The Huffman tables defined ahead of the scan stay in force for its copies.
    append(repeated, jpeg, 0, position);
    for (int copy = 0; copy < extraScans; ++copy) {
        append(repeated, jpeg, lastScan, position);
    }
    append(repeated, jpeg, position, jpeg.size());
    return repeated;
}

Bytes makeSparseAnimatedGif(int width, int height, int frames)
{
    Bytes gif{'G', 'I', 'F', '8', '9', 'a'};
    appendLittleEndian16(gif, width);
    appendLittleEndian16(gif, height);
    // A global table of two colours, black and white; background black.
    gif.insert(gif.end(), {0x80, 0x00, 0x00, 0, 0, 0, 255, 255, 255});
    // Loop for ever, so decoders treat it as the animation it is.
    const char loop[] = "\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00";
    // sizeof counts the literal's closing NUL, which the - 1 leaves out. strlen would not do, as
    // it stops at the first zero inside the block.
    gif.insert(gif.end(), loop, loop + sizeof loop - 1);
    // Each frame adds 8 + 1 + 8 + 1 + 5 = 23 bytes, so 1000 frames take 23,000 whatever the canvas
    // size.
    for (int frame = 0; frame < frames; ++frame) {
        // A graphic control block of 10 ms per frame.
        gif.insert(gif.end(), {0x21, 0xF9, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00});
        // One pixel of colour 1 at the frame's own place along the top row.
        gif.push_back(0x2C);
        // Wraps at the right edge: on a canvas 100 wide, frame 250 lands in column 50. The width
        // must not be zero when there are frames.
        appendLittleEndian16(gif, frame % width);
        appendLittleEndian16(gif, 0);
        appendLittleEndian16(gif, 1);
        appendLittleEndian16(gif, 1);
        gif.push_back(0x00);
        // LZW with 2-bit codes: clear, colour 1, end.
        gif.insert(gif.end(), {0x02, 0x02, 0x4C, 0x01, 0x00});
    }
    gif.push_back(0x3B);
    return gif;
}
