#include "CoverThumbnail.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include <vips/vips.h>

namespace {

constexpr ThumbnailSettings coverSettings{.longestSide = 160, .jpegQuality = 78};

// Real covers are a few hundred pixels a side, and even a full-size phone photo is about
// 12 megapixels. A few hundred bytes of PNG can claim 30000 x 30000 pixels, though, and decoding
// those would take seconds of CPU even streamed. Anything above this is refused from its header
// alone, before a single pixel is decoded.
constexpr std::uint64_t maxSourcePixels = 50'000'000;

struct ImageUnref {
    void operator()(VipsImage* image) const noexcept { g_object_unref(image); }
};

using ImagePtr = std::unique_ptr<VipsImage, ImageUnref>;

struct BufferFree {
    void operator()(void* buffer) const noexcept { g_free(buffer); }
};

// How a format's loader reaches the thumbnail.
enum class LoaderPath {
    // vips_thumbnail_buffer may shrink these while decoding, which still reads every pixel of
    // the full image (DCT scaling for JPEG, scaled decoding for WebP), or decodes them whole.
    ShrinkOnLoad,
    // vips_thumbnail_buffer would take the preview stored in the file (HEIF) or a pyramid level
    // (TIFF) for some of these, so they are decoded whole and shrunk from that. JPEG XL goes the
    // same way until its loader's reduced-size decoding has been looked at.
    FullDecode,
};

struct LoaderRule {
    std::string_view loader;
    LoaderPath path;
};

// The image formats the web serves and people keep covers in. Documents and exotic formats
// (PDF, SVG, ImageMagick's many loaders) are left out: a cover never needs them, and they bring
// far more decoder than a best-effort thumbnail is worth.
constexpr std::array loaderRules{
    LoaderRule{"VipsForeignLoadJpegBuffer", LoaderPath::ShrinkOnLoad},
    LoaderRule{"VipsForeignLoadPngBuffer", LoaderPath::ShrinkOnLoad},
    LoaderRule{"VipsForeignLoadWebpBuffer", LoaderPath::ShrinkOnLoad},
    LoaderRule{"VipsForeignLoadNsgifBuffer", LoaderPath::ShrinkOnLoad},
    LoaderRule{"VipsForeignLoadHeifBuffer", LoaderPath::FullDecode},
    LoaderRule{"VipsForeignLoadTiffBuffer", LoaderPath::FullDecode},
    LoaderRule{"VipsForeignLoadJxlBuffer", LoaderPath::FullDecode},
};

bool startVips()
{
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        if (VIPS_INIT("pomi") != 0) {
            vips_error_clear();
            return;
        }
        // Each cover is thumbnailed once, so cached operations would only keep decoded images
        // alive.
        vips_cache_set_max(0);
        // A cover's decode is sequential work. More threads only contend for it (measured: a
        // camera-size JPEG took twice as long with one worker per core), and several widget
        // instances may be shrinking covers at the same time anyway.
        vips_concurrency_set(1);
        started = true;
    });
    return started;
}

std::optional<LoaderPath> loaderPath(const Bytes& image)
{
    const char* loader = vips_foreign_find_load_buffer(image.data(), image.size());
    if (loader == nullptr) {
        return std::nullopt;
    }
    for (const LoaderRule& rule : loaderRules) {
        if (rule.loader == loader) {
            return rule.path;
        }
    }
    return std::nullopt;
}

// Only the header is read here; pixels are decoded when the image is first used.
ImagePtr openHeader(const Bytes& image)
{
    return ImagePtr(vips_image_new_from_buffer(image.data(), image.size(), "", "access",
                                               VIPS_ACCESS_SEQUENTIAL, nullptr));
}

bool withinPixelBound(VipsImage* header)
{
    const auto width = static_cast<std::uint64_t>(vips_image_get_width(header));
    const auto height = static_cast<std::uint64_t>(vips_image_get_height(header));
    const auto pages = static_cast<std::uint64_t>(vips_image_get_n_pages(header));
    return width * height * pages <= maxSourcePixels;
}

// vips_thumbnail applies the orientation tag by default (no_rotate is false) and loads only the
// first page; its size default is "both", so VIPS_SIZE_DOWN is what keeps small covers as they
// are.
ImagePtr shrink(const Bytes& image, VipsImage* header, LoaderPath path, int longestSide)
{
    VipsImage* out = nullptr;
    int failed = 0;
    if (path == LoaderPath::ShrinkOnLoad) {
        // The buffer is only read; vips's signature merely lacks the const.
        failed = vips_thumbnail_buffer(const_cast<std::uint8_t*>(image.data()), image.size(), &out,
                                       longestSide, "height", longestSide, "size", VIPS_SIZE_DOWN,
                                       nullptr);
    } else {
        failed = vips_thumbnail_image(header, &out, longestSide, "height", longestSide, "size",
                                      VIPS_SIZE_DOWN, nullptr);
    }
    ImagePtr thumbnail(out);
    if (failed != 0) {
        return nullptr;
    }
    return thumbnail;
}

std::optional<Bytes> encodeJpeg(VipsImage* thumbnail, int jpegQuality)
{
    void* raw = nullptr;
    std::size_t length = 0;
    const int failed =
        vips_jpegsave_buffer(thumbnail, &raw, &length, "Q", jpegQuality, "strip", TRUE, nullptr);
    const std::unique_ptr<void, BufferFree> buffer(raw);
    if (failed != 0 || length == 0) {
        return std::nullopt;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(buffer.get());
    return Bytes(bytes, bytes + length);
}

std::expected<Bytes, ThumbnailError> thumbnailOf(const Bytes& image, ThumbnailSettings settings)
{
    const std::optional<LoaderPath> path = loaderPath(image);
    if (!path) {
        return std::unexpected(ThumbnailError::undecodable);
    }
    const ImagePtr header = openHeader(image);
    if (!header || !withinPixelBound(header.get())) {
        return std::unexpected(ThumbnailError::undecodable);
    }
    const ImagePtr thumbnail = shrink(image, header.get(), *path, settings.longestSide);
    if (!thumbnail) {
        return std::unexpected(ThumbnailError::undecodable);
    }
    std::optional<Bytes> jpeg = encodeJpeg(thumbnail.get(), settings.jpegQuality);
    if (!jpeg) {
        return std::unexpected(ThumbnailError::unencodable);
    }
    return std::move(*jpeg);
}

} // namespace

std::expected<Bytes, ThumbnailError> makeThumbnail(const Bytes& image, ThumbnailSettings settings)
{
    if (image.empty() || !startVips()) {
        return std::unexpected(ThumbnailError::undecodable);
    }
    std::expected<Bytes, ThumbnailError> thumbnail = thumbnailOf(image, settings);
    if (!thumbnail) {
        // vips keeps its messages in a process-wide buffer; nobody reads them here.
        vips_error_clear();
    }
    return thumbnail;
}

std::optional<Bytes> makeCoverThumbnail(const Bytes& image)
{
    std::expected<Bytes, ThumbnailError> thumbnail = makeThumbnail(image, coverSettings);
    if (!thumbnail) {
        return std::nullopt;
    }
    return std::move(*thumbnail);
}
