// SPDX-License-Identifier: MIT
// The thumbnails that need libvips, built as a module of its own and loaded on first need: the
// programs stay free of libvips and the libraries it brings until a cover that needs them
// arrives.
#include "VipsThumbnailModule.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string_view>
#include <thread>

#include <vips/vips.h>

namespace {

using Clock = std::chrono::steady_clock;

struct ImageUnref {
    void operator()(VipsImage* image) const noexcept { g_object_unref(image); }
};

using ImagePtr = std::unique_ptr<VipsImage, ImageUnref>;

struct BufferFree {
    void operator()(void* buffer) const noexcept { g_free(buffer); }
};

// How a format's loader reaches the thumbnail.
enum class LoaderPath {
    // vips_thumbnail_buffer may shrink these while decoding (DCT scaling for the CMYK JPEGs that
    // come this way, scaled decoding for WebP), or decodes them whole.
    ShrinkOnLoad,
    // vips_thumbnail_buffer would take the preview stored in the file (HEIF) or a pyramid level
    // (TIFF) for some of these, so they are decoded whole and shrunk from that. JPEG XL goes the
    // same way until its loader's reduced-size decoding has been looked at.
    FullDecode,
};

struct LoaderRule {
    std::string_view loader;
    LoaderPath path;
    // The loader decodes in steps, between which the time limit can stop it.
    bool interruptible;
};

// The image formats the web serves and people keep covers in. Documents and exotic formats
// (PDF, SVG, ImageMagick's many loaders) are left out: a cover never needs them, and they bring
// far more decoder than a best-effort thumbnail is worth.
constexpr std::array loaderRules{
    LoaderRule{"VipsForeignLoadJpegBuffer", LoaderPath::ShrinkOnLoad, true},
    // libpng decodes in rows, but a small thumbnail asks for them in one or two requests, so the
    // kill flag is only seen once the whole picture is decoded: a 7000 x 7000 PNG ran 0.8 to
    // 1.4 s past a 100 ms limit.
    LoaderRule{"VipsForeignLoadPngBuffer", LoaderPath::ShrinkOnLoad, false},
    LoaderRule{"VipsForeignLoadWebpBuffer", LoaderPath::ShrinkOnLoad, true},
    LoaderRule{"VipsForeignLoadNsgifBuffer", LoaderPath::ShrinkOnLoad, true},
    LoaderRule{"VipsForeignLoadHeifBuffer", LoaderPath::FullDecode, false},
    LoaderRule{"VipsForeignLoadTiffBuffer", LoaderPath::FullDecode, true},
    LoaderRule{"VipsForeignLoadJxlBuffer", LoaderPath::FullDecode, false},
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
        // Loaders marked untrusted (ImageMagick, PDF and the like) are refused by the rules
        // below anyway; blocking them in vips keeps them out of operations that pick their own
        // loader.
        vips_block_untrusted_set(TRUE);
        started = true;
    });
    return started;
}

const LoaderRule* loaderRule(const PomiVipsRequest& request)
{
    const char* loader = vips_foreign_find_load_buffer(request.image, request.imageSize);
    if (loader == nullptr) {
        return nullptr;
    }
    for (const LoaderRule& rule : loaderRules) {
        if (rule.loader == loader) {
            return &rule;
        }
    }
    return nullptr;
}

// How far a loader goes with a file that is cut short or has bad data in it.
VipsFailOn failOn(const PomiVipsRequest& request)
{
    return request.refuseDamaged != 0 ? VIPS_FAIL_ON_WARNING : VIPS_FAIL_ON_NONE;
}

// Only the header is read here; pixels are decoded when the image is first used.
ImagePtr openHeader(const PomiVipsRequest& request)
{
    return ImagePtr(vips_image_new_from_buffer(request.image, request.imageSize, "", "access",
                                               VIPS_ACCESS_SEQUENTIAL, "fail_on", failOn(request),
                                               nullptr));
}

// Only the frame that is decoded counts: the header of an animation reports the first frame's
// size, whatever the number of frames after it.
bool withinPixelBound(VipsImage* header, const LoaderRule& rule, const PomiVipsRequest& request)
{
    const auto width = static_cast<std::uint64_t>(vips_image_get_width(header));
    const auto height = static_cast<std::uint64_t>(vips_image_get_height(header));
    return width * height <= (rule.interruptible ? request.maxSourcePixels
                                                 : std::min(request.maxSourcePixels,
                                                            request.maxUninterruptiblePixels));
}

// Stops a vips pipeline at the deadline. The pixels are made on vips's worker threads while the
// JPEG is written, so the clock is watched from a thread of its own; a killed image fails the
// next region that asks it for pixels, which ends the write.
class Watchdog {
public:
    Watchdog(VipsImage* image, Clock::time_point deadline)
        : m_thread([this, image, deadline](const std::stop_token& stop) {
            std::unique_lock lock(m_mutex);
            if (!m_woken.wait_until(lock, stop, deadline, [] { return false; })) {
                if (!stop.stop_requested()) {
                    vips_image_set_kill(image, TRUE);
                }
            }
        })
    {
    }

private:
    std::mutex m_mutex;
    std::condition_variable_any m_woken;
    std::jthread m_thread;
};

// vips_thumbnail applies the orientation tag by default (no_rotate is false) and loads only the
// first page; its size default is "both", so VIPS_SIZE_DOWN is what keeps small covers as they
// are.
ImagePtr shrink(const PomiVipsRequest& request, VipsImage* header, LoaderPath path)
{
    VipsImage* out = nullptr;
    int failed = 0;
    if (path == LoaderPath::ShrinkOnLoad) {
        // The buffer is only read; vips's signature merely lacks the const.
        failed = vips_thumbnail_buffer(
            const_cast<std::uint8_t*>(request.image), request.imageSize, &out, request.longestSide,
            "height", request.longestSide, "size", VIPS_SIZE_DOWN, "option_string",
            request.refuseDamaged != 0 ? "fail_on=warning" : "", nullptr);
    } else {
        // The header was opened with the loader's fail_on already. (vips 8.14's thumbnail
        // takes its own fail_on but does not hand it to the loader: the option string does.)
        failed = vips_thumbnail_image(header, &out, request.longestSide, "height",
                                      request.longestSide, "size", VIPS_SIZE_DOWN, nullptr);
    }
    ImagePtr thumbnail(out);
    if (failed != 0) {
        return nullptr;
    }
    return thumbnail;
}

int encodeJpeg(VipsImage* thumbnail, int jpegQuality, bool refuseDamaged,
               Clock::time_point deadline, std::uint8_t** jpeg, std::size_t* jpegSize)
{
    void* raw = nullptr;
    std::size_t length = 0;
    int failed = 0;
    {
        // Lazy loaders decode while the JPEG is written, so this is where the time limit can
        // stop them between strips.
        const Watchdog watchdog(thumbnail, deadline);
        failed = vips_jpegsave_buffer(thumbnail, &raw, &length, "Q", jpegQuality, "strip", TRUE,
                                      nullptr);
    }
    std::unique_ptr<void, BufferFree> buffer(raw);
    if (Clock::now() >= deadline) {
        return pomiVipsUndecodable;
    }
    if (failed != 0 || length == 0) {
        // The loader decodes while the JPEG is written, so a damaged file refused by fail_on
        // fails here; the encoder itself does not fail on a small image in memory.
        return refuseDamaged ? pomiVipsUndecodable : pomiVipsUnencodable;
    }
    *jpeg = static_cast<std::uint8_t*>(buffer.release());
    *jpegSize = length;
    return pomiVipsThumbnailMade;
}

int thumbnailOf(const PomiVipsRequest& request, std::uint8_t** jpeg, std::size_t* jpegSize)
{
    const Clock::time_point deadline{std::chrono::nanoseconds(request.deadlineNanoseconds)};
    const LoaderRule* rule = loaderRule(request);
    if (rule == nullptr) {
        return pomiVipsUndecodable;
    }
    const ImagePtr header = openHeader(request);
    if (!header || !withinPixelBound(header.get(), *rule, request)) {
        return pomiVipsUndecodable;
    }
    const ImagePtr thumbnail = shrink(request, header.get(), rule->path);
    if (!thumbnail || Clock::now() >= deadline) {
        return pomiVipsUndecodable;
    }
    return encodeJpeg(thumbnail.get(), request.jpegQuality, request.refuseDamaged != 0, deadline,
                      jpeg, jpegSize);
}

} // namespace

extern "C" __attribute__((visibility("default"))) int
pomi_vips_thumbnail(const PomiVipsRequest* request, std::uint8_t** jpeg, std::size_t* jpegSize)
{
    if (!startVips()) {
        return pomiVipsUndecodable;
    }
    const int result = thumbnailOf(*request, jpeg, jpegSize);
    if (result != pomiVipsThumbnailMade) {
        // vips keeps its messages in a process-wide buffer; nobody reads them here.
        vips_error_clear();
    }
    return result;
}

extern "C" __attribute__((visibility("default"))) void pomi_vips_free(std::uint8_t* jpeg)
{
    g_free(jpeg);
}
