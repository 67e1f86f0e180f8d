// SPDX-License-Identifier: MIT
#include "CoverThumbnail.h"

#include "LoadableModule.h"
#include "VipsThumbnailModule.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <libexif/exif-data.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr ThumbnailSettings coverSettings{.longestSide = 160, .jpegQuality = 78};

// Real covers are a few hundred pixels a side, and even a full-size phone photo is about
// 12 megapixels. A few hundred bytes of PNG can claim 30000 x 30000 pixels, though, and decoding
// those would take seconds of CPU even streamed. Anything above this is refused from its header
// alone, before a single pixel is decoded.
constexpr std::uint64_t maxSourcePixels = 50'000'000;

struct Budget {
    int maxJpegScans;
    long maxJpegMemory;
    Clock::time_point deadline;

    bool spent() const { return Clock::now() >= deadline; }
};

// libjpeg reports errors by calling error_exit, which must not return. These helpers leave by
// longjmp to the setjmp of the function that called into libjpeg; those functions hold nothing
// that a jump past them would fail to release.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    // libjpeg warned about the data: a truncated file, a corrupt entropy segment. It carries on
    // with grey for what it could not decode.
    bool damaged = false;
};

struct JpegProgress {
    jpeg_progress_mgr manager;
    const Budget* budget;
};

[[noreturn]] void leaveJpeg(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// Warnings (level -1) are noted, never printed; the caller decides whether a damaged but
// readable JPEG still gives its picture, as browsers show it.
void noteWarning(j_common_ptr info, int level)
{
    if (level < 0) {
        reinterpret_cast<JpegErrors*>(info->err)->damaged = true;
    }
}

// libjpeg calls this at every row of MCUs, in each scan of a progressive file as it reads it,
// and once more per call that hands out lines. The scan limit is what libjpeg's own tools offer
// against files built of repeated scans.
void watchJpegProgress(j_common_ptr common)
{
    const auto* progress = reinterpret_cast<const JpegProgress*>(common->progress);
    const auto* info = reinterpret_cast<const jpeg_decompress_struct*>(common);
    if (info->input_scan_number > progress->budget->maxJpegScans || progress->budget->spent()) {
        leaveJpeg(common);
    }
}

void useErrors(jpeg_error_mgr& manager)
{
    jpeg_std_error(&manager);
    manager.error_exit = leaveJpeg;
    manager.emit_message = noteWarning;
}

// Interleaved 8-bit samples, one or three a pixel.
struct Pixels {
    int width = 0;
    int height = 0;
    int bands = 0;
    std::vector<std::uint8_t> samples;

    std::size_t stride() const
    {
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(bands);
    }

    std::uint8_t* row(int y) { return samples.data() + stride() * static_cast<std::size_t>(y); }

    const std::uint8_t* row(int y) const
    {
        return samples.data() + stride() * static_cast<std::size_t>(y);
    }
};

bool readJpegHeader(jpeg_decompress_struct* info, JpegErrors* errors, const Bytes& image)
{
    if (setjmp(errors->jump) != 0) {
        return false;
    }
    jpeg_mem_src(info, image.data(), static_cast<unsigned long>(image.size()));
    jpeg_save_markers(info, JPEG_APP0 + 1, 0xFFFF);
    return jpeg_read_header(info, TRUE) == JPEG_HEADER_OK;
}

bool startJpegDecode(jpeg_decompress_struct* info, JpegErrors* errors)
{
    if (setjmp(errors->jump) != 0) {
        return false;
    }
    return jpeg_start_decompress(info) == TRUE;
}

bool readJpegLines(jpeg_decompress_struct* info, JpegErrors* errors, Pixels* out)
{
    if (setjmp(errors->jump) != 0) {
        return false;
    }
    while (info->output_scanline < info->output_height) {
        JSAMPROW row = out->row(static_cast<int>(info->output_scanline));
        if (jpeg_read_scanlines(info, &row, 1) != 1) {
            return false;
        }
    }
    return true;
}

// The EXIF orientation (1 to 8), 1 when there is none.
int exifOrientation(const jpeg_decompress_struct& info)
{
    constexpr std::string_view exifHeader{"Exif\0\0", 6};
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr;
         marker = marker->next) {
        const std::string_view data(reinterpret_cast<const char*>(marker->data),
                                    marker->data_length);
        if (marker->marker != JPEG_APP0 + 1 || !data.starts_with(exifHeader)) {
            continue;
        }
        const std::unique_ptr<ExifData, decltype(&exif_data_unref)> exif(
            exif_data_new_from_data(marker->data, marker->data_length), exif_data_unref);
        ExifEntry* entry = exif ? exif_data_get_entry(exif.get(), EXIF_TAG_ORIENTATION) : nullptr;
        if (entry == nullptr || entry->format != EXIF_FORMAT_SHORT || entry->size < 2) {
            return 1;
        }
        const int orientation = exif_get_short(entry->data, exif_data_get_byte_order(exif.get()));
        return orientation >= 1 && orientation <= 8 ? orientation : 1;
    }
    return 1;
}

class JpegDecoder {
public:
    explicit JpegDecoder(const Budget& budget)
    {
        m_info.err = &m_errors.manager;
        useErrors(m_errors.manager);
        m_progress.manager.progress_monitor = watchJpegProgress;
        m_progress.budget = &budget;
        jpeg_create_decompress(&m_info);
        m_info.progress = &m_progress.manager;
        // libjpeg here has no backing store to spill to, so asking past this ends the decode.
        m_info.mem->max_memory_to_use = budget.maxJpegMemory;
    }

    ~JpegDecoder() { jpeg_destroy_decompress(&m_info); }

    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    bool readHeader(const Bytes& image) { return readJpegHeader(&m_info, &m_errors, image); }

    int width() const { return static_cast<int>(m_info.image_width); }

    int height() const { return static_cast<int>(m_info.image_height); }

    // CMYK and the rarer colour models need vips's ink handling.
    bool isGreyOrColour() const { return m_info.num_components == 1 || m_info.num_components == 3; }

    int orientation() const { return exifOrientation(m_info); }

    // libjpeg warned while reading: what it gave has grey where the data was missing or bad.
    bool sawDamage() const { return m_errors.damaged; }

    // The picture at 1/8, 1/4, 1/2 or full scale: the smallest whose longest side still has
    // the thumbnail's pixels.
    std::optional<Pixels> decodeScaled(int longestSide)
    {
        m_info.out_color_space = m_info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
        m_info.scale_num = 1;
        m_info.scale_denom =
            dctScale(std::max(m_info.image_width, m_info.image_height), longestSide);
        if (!startJpegDecode(&m_info, &m_errors)) {
            return std::nullopt;
        }
        Pixels out{.width = static_cast<int>(m_info.output_width),
                   .height = static_cast<int>(m_info.output_height),
                   .bands = m_info.output_components,
                   .samples = {}};
        out.samples.resize(out.stride() * static_cast<std::size_t>(out.height));
        if (!readJpegLines(&m_info, &m_errors, &out)) {
            return std::nullopt;
        }
        return out;
    }

private:
    static unsigned int dctScale(JDIMENSION longest, int longestSide)
    {
        for (const unsigned int scale : {8U, 4U, 2U}) {
            if ((longest + scale - 1) / scale >= static_cast<JDIMENSION>(longestSide)) {
                return scale;
            }
        }
        return 1;
    }

    jpeg_decompress_struct m_info{};
    JpegErrors m_errors{};
    JpegProgress m_progress{};
};

// The source pixels that make one target pixel along one axis, and their weights.
struct Taps {
    int first = 0;
    std::vector<float> weights;
};

// A tent filter as wide as the reduction: every source pixel counts, the nearer ones more, so
// the result has neither the aliasing of point sampling nor the cost of a long kernel.
std::vector<Taps> tapsFor(int source, int target)
{
    const double scale = static_cast<double>(source) / target;
    std::vector<Taps> taps(static_cast<std::size_t>(target));
    for (int index = 0; index < target; ++index) {
        const double centre = (index + 0.5) * scale - 0.5;
        const int first = std::max(0, static_cast<int>(std::ceil(centre - scale)));
        const int last = std::min(source - 1, static_cast<int>(std::floor(centre + scale)));
        Taps& tap = taps[static_cast<std::size_t>(index)];
        tap.first = first;
        double total = 0;
        for (int at = first; at <= last; ++at) {
            const double weight = std::max(0.0, 1.0 - std::abs(at - centre) / scale);
            tap.weights.push_back(static_cast<float>(weight));
            total += weight;
        }
        for (float& weight : tap.weights) {
            weight = static_cast<float>(weight / total);
        }
    }
    return taps;
}

Pixels reduced(const Pixels& source, int width, int height)
{
    const int bands = source.bands;
    const std::vector<Taps> across = tapsFor(source.width, width);
    const std::vector<Taps> down = tapsFor(source.height, height);
    // Rows reduced across first, kept in floats so the second pass rounds only once.
    const std::size_t narrowStride =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(bands);
    std::vector<float> narrow(narrowStride * static_cast<std::size_t>(source.height));
    for (int y = 0; y < source.height; ++y) {
        const std::uint8_t* in = source.row(y);
        float* out = narrow.data() + static_cast<std::size_t>(y) * narrowStride;
        for (int x = 0; x < width; ++x) {
            const Taps& tap = across[static_cast<std::size_t>(x)];
            for (int band = 0; band < bands; ++band) {
                float sum = 0;
                const std::uint8_t* sample =
                    in + static_cast<std::ptrdiff_t>(tap.first) * bands + band;
                for (const float weight : tap.weights) {
                    sum += weight * *sample;
                    sample += bands;
                }
                out[x * bands + band] = sum;
            }
        }
    }
    Pixels out{.width = width, .height = height, .bands = bands, .samples = {}};
    out.samples.resize(out.stride() * static_cast<std::size_t>(height));
    const std::size_t rowLength = out.stride();
    std::vector<float> sums(rowLength);
    for (int y = 0; y < height; ++y) {
        const Taps& tap = down[static_cast<std::size_t>(y)];
        std::fill(sums.begin(), sums.end(), 0.0f);
        for (std::size_t index = 0; index < tap.weights.size(); ++index) {
            const float weight = tap.weights[index];
            const float* in =
                narrow.data() + (static_cast<std::size_t>(tap.first) + index) * rowLength;
            for (std::size_t at = 0; at < rowLength; ++at) {
                sums[at] += weight * in[at];
            }
        }
        std::uint8_t* row = out.row(y);
        for (std::size_t at = 0; at < rowLength; ++at) {
            row[at] = static_cast<std::uint8_t>(std::clamp(std::lround(sums[at]), 0L, 255L));
        }
    }
    return out;
}

// Fits the decoded picture into the thumbnail's square by the source's own proportions, so
// that the rounding of the DCT scale does not bend them.
Pixels fitted(Pixels decoded, int sourceWidth, int sourceHeight, int longestSide)
{
    const int longest = std::max(sourceWidth, sourceHeight);
    if (longest <= longestSide) {
        return decoded;
    }
    const auto fit = [&](int side) {
        return std::max(1, static_cast<int>(std::lround(static_cast<double>(side) * longestSide /
                                                        static_cast<double>(longest))));
    };
    const int width = fit(sourceWidth);
    const int height = fit(sourceHeight);
    if (width == decoded.width && height == decoded.height) {
        return decoded;
    }
    return reduced(decoded, width, height);
}

// The picture as the EXIF orientation says it is meant to be seen.
Pixels upright(Pixels stored, int orientation)
{
    if (orientation == 1) {
        return stored;
    }
    const bool turned = orientation >= 5;
    const int width = turned ? stored.height : stored.width;
    const int height = turned ? stored.width : stored.height;
    Pixels out{.width = width, .height = height, .bands = stored.bands, .samples = {}};
    out.samples.resize(stored.samples.size());
    const int lastX = stored.width - 1;
    const int lastY = stored.height - 1;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = out.row(y);
        for (int x = 0; x < width; ++x) {
            int sourceX = x;
            int sourceY = y;
            switch (orientation) {
            case 2:
                sourceX = lastX - x;
                break;
            case 3:
                sourceX = lastX - x;
                sourceY = lastY - y;
                break;
            case 4:
                sourceY = lastY - y;
                break;
            case 5:
                sourceX = y;
                sourceY = x;
                break;
            case 6:
                sourceX = y;
                sourceY = lastY - x;
                break;
            case 7:
                sourceX = lastX - y;
                sourceY = lastY - x;
                break;
            default:
                sourceX = lastX - y;
                sourceY = x;
                break;
            }
            const std::uint8_t* from =
                stored.row(sourceY) + static_cast<std::ptrdiff_t>(sourceX) * stored.bands;
            std::copy(from, from + stored.bands,
                      row + static_cast<std::ptrdiff_t>(x) * stored.bands);
        }
    }
    return out;
}

struct MallocFree {
    void operator()(unsigned char* buffer) const noexcept { std::free(buffer); }
};

bool writeJpeg(jpeg_compress_struct* info, JpegErrors* errors, const Pixels* pixels,
               int jpegQuality, unsigned char** buffer, unsigned long* length)
{
    if (setjmp(errors->jump) != 0) {
        return false;
    }
    jpeg_mem_dest(info, buffer, length);
    info->image_width = static_cast<JDIMENSION>(pixels->width);
    info->image_height = static_cast<JDIMENSION>(pixels->height);
    info->input_components = pixels->bands;
    info->in_color_space = pixels->bands == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(info);
    jpeg_set_quality(info, jpegQuality, TRUE);
    jpeg_start_compress(info, TRUE);
    while (info->next_scanline < info->image_height) {
        // libjpeg's signature lacks the const; it only reads the rows.
        auto* row = const_cast<JSAMPLE*>(pixels->row(static_cast<int>(info->next_scanline)));
        jpeg_write_scanlines(info, &row, 1);
    }
    jpeg_finish_compress(info);
    return true;
}

std::optional<Bytes> encodedJpeg(const Pixels& pixels, int jpegQuality)
{
    jpeg_compress_struct info{};
    JpegErrors errors{};
    info.err = &errors.manager;
    useErrors(errors.manager);
    jpeg_create_compress(&info);
    unsigned char* raw = nullptr;
    unsigned long length = 0;
    const bool written = writeJpeg(&info, &errors, &pixels, jpegQuality, &raw, &length);
    jpeg_destroy_compress(&info);
    const std::unique_ptr<unsigned char, MallocFree> buffer(raw);
    if (!written || length == 0) {
        return std::nullopt;
    }
    return Bytes(buffer.get(), buffer.get() + length);
}

using Thumbnail = std::expected<Bytes, ThumbnailError>;

Thumbnail undecodable()
{
    return std::unexpected(ThumbnailError::undecodable);
}

// JPEG covers, the common case, go through libjpeg alone: decoded at the DCT scale that fits,
// reduced, turned and encoded here. vips's fixed cost per operation is more than the whole
// decode of a typical cover.
Thumbnail jpegThumbnail(JpegDecoder& decoder, const ThumbnailSettings& settings,
                        const Budget& budget)
{
    std::optional<Pixels> decoded = decoder.decodeScaled(settings.longestSide);
    if (!decoded || budget.spent() || (settings.refuseDamaged && decoder.sawDamage())) {
        return undecodable();
    }
    const Pixels thumbnail = upright(
        fitted(std::move(*decoded), decoder.width(), decoder.height(), settings.longestSide),
        decoder.orientation());
    std::optional<Bytes> jpeg = encodedJpeg(thumbnail, settings.jpegQuality);
    if (!jpeg) {
        return std::unexpected(ThumbnailError::unencodable);
    }
    return std::move(*jpeg);
}

// What libjpeg and vips's loader both take for a JPEG: they skip stray bytes before a marker.
bool looksLikeJpeg(const Bytes& image)
{
    return image.size() >= 2 && image[0] == 0xFF && image[1] == 0xD8;
}

// The scans of a JPEG counted from its markers, as libjpeg finds them (stray bytes before a
// marker skipped), up to one past `limit`. vips's loader reads every scan in one call that no
// limit reaches, so the JPEGs that go its way are counted first.
int jpegScanCount(const Bytes& image, int limit)
{
    const std::size_t size = image.size();
    const auto isMarkerAt = [&](std::size_t at) {
        const std::uint8_t next = image[at + 1];
        return image[at] == 0xFF && next != 0x00 && (next < 0xD0 || next > 0xD7);
    };
    int scans = 0;
    std::size_t at = 2;
    while (scans <= limit) {
        while (at + 1 < size && (image[at] != 0xFF || image[at + 1] == 0xFF)) {
            ++at;
        }
        if (at + 1 >= size) {
            break;
        }
        const std::uint8_t marker = image[at + 1];
        at += 2;
        if (marker == 0xD9) {
            break;
        }
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01 || marker == 0x00) {
            continue;
        }
        if (at + 1 >= size) {
            break;
        }
        at += static_cast<std::size_t>(image[at]) << 8 | image[at + 1];
        if (marker != 0xDA) {
            continue;
        }
        ++scans;
        while (at + 1 < size && !isMarkerAt(at)) {
            ++at;
        }
    }
    return scans;
}

constexpr std::string_view vipsModuleFile = "pomi-vips-thumbnail.so";

// The module's entry points, loaded on the first call; nothing when it cannot be loaded.
struct VipsModule {
    PomiVipsThumbnailFunction thumbnail = nullptr;
    PomiVipsFreeFunction free = nullptr;
};

VipsModule loadVipsModule()
{
    // Loaded for the life of the process: vips cannot be shut down and started again.
    std::string why;
    const VipsModule found{
        .thumbnail = reinterpret_cast<PomiVipsThumbnailFunction>(
            loadModuleSymbol(vipsModuleFile, pomiVipsThumbnailSymbol, why)),
        .free = reinterpret_cast<PomiVipsFreeFunction>(
            loadModuleSymbol(vipsModuleFile, pomiVipsFreeSymbol, why)),
    };
    if (found.thumbnail == nullptr || found.free == nullptr) {
        return {};
    }
    return found;
}

const VipsModule& vipsModule()
{
    static const VipsModule module = loadVipsModule();
    return module;
}

Thumbnail vipsThumbnail(const Bytes& image, const ThumbnailSettings& settings, const Budget& budget)
{
    const VipsModule& module = vipsModule();
    if (module.thumbnail == nullptr) {
        return undecodable();
    }
    const PomiVipsRequest request{
        .image = image.data(),
        .imageSize = image.size(),
        .longestSide = settings.longestSide,
        .jpegQuality = settings.jpegQuality,
        .maxSourcePixels = maxSourcePixels,
        .maxUninterruptiblePixels = settings.limits.maxUninterruptiblePixels,
        .refuseDamaged = settings.refuseDamaged ? 1 : 0,
        .deadlineNanoseconds =
            std::chrono::duration_cast<std::chrono::nanoseconds>(budget.deadline.time_since_epoch())
                .count(),
    };
    std::uint8_t* raw = nullptr;
    std::size_t length = 0;
    const int result = module.thumbnail(&request, &raw, &length);
    const std::unique_ptr<std::uint8_t, PomiVipsFreeFunction> jpeg(raw, module.free);
    switch (result) {
    case pomiVipsThumbnailMade:
        return Bytes(jpeg.get(), jpeg.get() + length);
    case pomiVipsUnencodable:
        return std::unexpected(ThumbnailError::unencodable);
    default:
        return undecodable();
    }
}

bool startsWith(const Bytes& image, std::size_t offset, std::string_view signature)
{
    return image.size() >= offset + signature.size() &&
           std::equal(signature.begin(), signature.end(), image.begin() + offset,
                      [](char expected, std::uint8_t byte) {
                          return static_cast<std::uint8_t>(expected) == byte;
                      });
}

// The signatures of the formats the module's loaders take (JPEG, PNG, GIF, WebP, TIFF and
// BigTIFF, HEIF and AVIF, JPEG XL). Anything else, such as an error page served in place of a
// cover, is refused without loading libvips for it.
bool mayBeVipsImage(const Bytes& image)
{
    using namespace std::string_view_literals;
    return looksLikeJpeg(image) || startsWith(image, 0, "\x89PNG\r\n\x1a\n"sv) ||
           startsWith(image, 0, "GIF8"sv) ||
           (startsWith(image, 0, "RIFF"sv) && startsWith(image, 8, "WEBP"sv)) ||
           startsWith(image, 0, "II*\0"sv) || startsWith(image, 0, "MM\0*"sv) ||
           startsWith(image, 0, "II+\0"sv) || startsWith(image, 0, "MM\0+"sv) ||
           startsWith(image, 4, "ftyp"sv) || startsWith(image, 0, "\xFF\x0A"sv) ||
           startsWith(image, 0, "\0\0\0\x0CJXL \r\n\x87\n"sv);
}

Thumbnail thumbnailOf(const Bytes& image, const ThumbnailSettings& settings, const Budget& budget)
{
    if (looksLikeJpeg(image)) {
        JpegDecoder decoder(budget);
        if (!decoder.readHeader(image) || static_cast<std::uint64_t>(decoder.width()) *
                                                  static_cast<std::uint64_t>(decoder.height()) >
                                              maxSourcePixels) {
            return undecodable();
        }
        if (decoder.isGreyOrColour()) {
            return jpegThumbnail(decoder, settings, budget);
        }
        if (jpegScanCount(image, budget.maxJpegScans) > budget.maxJpegScans) {
            return undecodable();
        }
    }
    if (!mayBeVipsImage(image)) {
        return undecodable();
    }
    return vipsThumbnail(image, settings, budget);
}

} // namespace

std::expected<Bytes, ThumbnailError> makeThumbnail(const Bytes& image, ThumbnailSettings settings)
{
    const Budget budget{.maxJpegScans = settings.limits.maxJpegScans,
                        .maxJpegMemory = settings.limits.maxJpegMemory,
                        .deadline = Clock::now() + settings.limits.maxDecodeTime};
    if (image.empty()) {
        return undecodable();
    }
    return thumbnailOf(image, settings, budget);
}

std::optional<Bytes> makeCoverThumbnail(const Bytes& image)
{
    Thumbnail thumbnail = makeThumbnail(image, coverSettings);
    if (!thumbnail) {
        return std::nullopt;
    }
    return std::move(*thumbnail);
}
