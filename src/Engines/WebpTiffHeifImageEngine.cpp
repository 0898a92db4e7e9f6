// The image decoding module (libtessal_image.so) over libwebp, libtiff and libheif:
// Platform/ImageDecodingEngine.h.

#include <libheif/heif.h>
#include <tiffio.h>
#include <webp/decode.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "Platform/ImageDecodingEngine.h"

namespace tessal::image_decoding_engine {
namespace {

constexpr int malformed = static_cast<int>(ImageCodecError::Kind::malformed);

// Records the kind shared by all decoding failures here and returns false, so that a decoder can
// leave in one statement.
bool fail(Failure& failure, std::string detail) {
    failure = {malformed, std::move(detail)};
    return false;
}

bool decodeWebP(std::string_view bytes, const ImageCodec::Limits& limits, Pixels& pixels, Failure& failure) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    int width = 0;
    int height = 0;
    // Reads only the header, so the size can go through `fits` before a buffer is allocated from
    // it.
    if (!WebPGetInfo(data, bytes.size(), &width, &height)) return fail(failure, "invalid WebP header");
    if (!fits(width, height, limits, failure)) return false;
    pixels.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // Decodes straight into the caller's buffer with rows of width times 4 bytes. If this fails,
    // `rgba` has already been resized, but width and height are still untouched; they are set only
    // on success.
    if (!WebPDecodeRGBAInto(data, bytes.size(), pixels.rgba.data(), pixels.rgba.size(), width * 4))
        return fail(failure, "invalid WebP data");
    pixels.width = width;
    pixels.height = height;
    return true;
}

// libtiff reads from memory through these callbacks; nothing is written or mapped.
struct TiffSource {
    // Borrowed from the caller of decodeTiff, not copied.
    std::string_view bytes;
    toff_t offset = 0;
};

tsize_t tiffRead(thandle_t handle, tdata_t buffer, tsize_t size) {
    auto* source = static_cast<TiffSource*>(handle);
    // Seeking may leave the offset past the end. Returning 0 there also keeps the unsigned
    // subtraction below from wrapping. With 100 bytes and offset 90, a request for 20 copies 10.
    if (size <= 0 || source->offset >= source->bytes.size()) return 0;
    const auto count = std::min<toff_t>(static_cast<toff_t>(size), source->bytes.size() - source->offset);
    std::memcpy(buffer, source->bytes.data() + source->offset, count);
    source->offset += count;
    return static_cast<tsize_t>(count);
}
tsize_t tiffWrite(thandle_t, tdata_t, tsize_t) { return -1; }
toff_t tiffSeek(thandle_t handle, toff_t offset, int whence) {
    auto* source = static_cast<TiffSource*>(handle);
    // Offsets are unsigned, so a step back arrives as a huge number and wraps to the right place:
    // from 100, a step of -10 gives 90. The result is not clamped to the size; tiffRead deals with
    // positions past the end.
    toff_t base = whence == SEEK_CUR ? source->offset : whence == SEEK_END ? source->bytes.size() : 0;
    source->offset = base + offset;
    return source->offset;
}
// Nothing to release: the source is a local variable of decodeTiff.
int tiffClose(thandle_t) { return 0; }
toff_t tiffSize(thandle_t handle) { return static_cast<TiffSource*>(handle)->bytes.size(); }
// Returning 0 says that mapping is not available, so libtiff uses tiffRead.
int tiffMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void tiffUnmap(thandle_t, tdata_t, toff_t) {}

// The first page in stored order, with its own orientation tag for the caller to apply.
bool decodeTiff(std::string_view bytes, const ImageCodec::Limits& limits, Pixels& pixels, Failure& failure) {
    // The handlers are global to libtiff; a static initialiser sets them once, even when threads
    // arrive together.
    static const bool quiet = [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
        return true;
    }();
    (void)quiet;
    // Must be declared before `tiff`, which keeps its address and may still use the callbacks
    // while closing.
    TiffSource source{bytes};
    std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(
        TIFFClientOpen("image", "rm", &source, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize, tiffMap, tiffUnmap),
        TIFFClose);
    if (!tiff) return fail(failure, "invalid TIFF header");
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height))
        return fail(failure, "TIFF without a size");
    if (!fits(width, height, limits, failure)) return false;
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    // Gives the standard's default, top left, when the file has no such tag.
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ORIENTATION, &orientation);
    // Read in stored order (the file's own orientation asked for), then turned upright
    // by the caller: libtiff's own turn only flips, it never swaps the sides.
    std::vector<std::uint32_t> raster(static_cast<std::size_t>(width) * height);
    // The raster holds one packed 32-bit value for each pixel. The final 0 tells libtiff to carry
    // on after a read error and decode what it can, so a partly damaged file may still give a
    // picture.
    if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, raster.data(), orientation, 0))
        return fail(failure, "invalid TIFF data");
    pixels.rgba.resize(raster.size() * 4);
    for (std::size_t i = 0; i < raster.size(); ++i) {
        // The macros take the channels out by value, whatever the byte order: 0xff332211 gives red
        // 0x11, green 0x22, blue 0x33, alpha 0xff.
        pixels.rgba[i * 4] = static_cast<std::uint8_t>(TIFFGetR(raster[i]));
        pixels.rgba[i * 4 + 1] = static_cast<std::uint8_t>(TIFFGetG(raster[i]));
        pixels.rgba[i * 4 + 2] = static_cast<std::uint8_t>(TIFFGetB(raster[i]));
        pixels.rgba[i * 4 + 3] = static_cast<std::uint8_t>(TIFFGetA(raster[i]));
    }
    pixels.width = static_cast<int>(width);
    pixels.height = static_cast<int>(height);
    // Only this decoder sets the orientation; the WebP and HEIF ones leave the field as it was.
    pixels.orientation = orientation;
    return true;
}

// The primary image, with its rotation and mirroring applied by libheif.
bool decodeHeif(std::string_view bytes, const ImageCodec::Limits& limits, Pixels& pixels, Failure& failure) {
    // Context, handle and image are each held by a unique_ptr declared in that order, so they are
    // released in reverse on every return.
    std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(), heif_context_free);
    if (!context) return fail(failure, "no HEIF context");
    // Set before reading, so that libheif applies the limit itself while it parses and decodes.
    heif_context_set_maximum_image_size_limit(context.get(), limits.maximumSide);
    // The context keeps pointing into `bytes`, which therefore has to stay valid until the context
    // is freed at the end of this function.
    if (heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr).code !=
        heif_error_Ok)
        return fail(failure, "invalid HEIF data");
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        return fail(failure, "HEIF without an image");
    std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> handle(rawHandle, heif_image_handle_release);
    // Checks the size announced by the file before the costly decoding; the decoded image is
    // measured and checked again below, since the copy relies on its real size.
    if (!fits(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()), limits, failure))
        return false;
    heif_image* rawImage = nullptr;
    // Interleaved RGBA puts all four channels in a single plane, so one plane and one stride
    // describe the whole image.
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code !=
        heif_error_Ok)
        return fail(failure, "undecodable HEIF data");
    std::unique_ptr<heif_image, void (*)(const heif_image*)> image(rawImage, heif_image_release);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!fits(width, height, limits, failure)) return false;
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    // A stride shorter than a row would make the copy below read past the plane.
    if (plane == nullptr || stride < width * 4) return fail(failure, "no pixels");
    pixels.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    // Drops the padding at the end of each row: at width 5 and stride 32, 20 bytes are copied and
    // 12 skipped.
    for (int y = 0; y < height; ++y)
        std::memcpy(&pixels.rgba[static_cast<std::size_t>(y) * width * 4], plane + static_cast<std::size_t>(y) * stride,
                    static_cast<std::size_t>(width) * 4);
    pixels.width = width;
    pixels.height = height;
    return true;
}

}  // namespace
}  // namespace tessal::image_decoding_engine

// The module's entry point picks the decoder from `format` alone and does not inspect the bytes to
// guess it. A false result comes with `failure` describing the reason, and `pixels` should then be
// disregarded, as it may be partly filled.
extern "C" bool tessal_image_decode(tessal::ImageFormat format, std::string_view bytes,
                                    const tessal::ImageCodec::Limits& limits,
                                    tessal::image_decoding_engine::Pixels& pixels,
                                    tessal::image_decoding_engine::Failure& failure) {
    using namespace tessal::image_decoding_engine;
    switch (format) {
        case tessal::ImageFormat::webp:
            return decodeWebP(bytes, limits, pixels, failure);
        case tessal::ImageFormat::tiff:
            return decodeTiff(bytes, limits, pixels, failure);
        case tessal::ImageFormat::heif:
            return decodeHeif(bytes, limits, pixels, failure);
        default:
            // Formats without a decoder here get a kind of their own, distinct from malformed
            // data, and no detail text.
            failure = {static_cast<int>(tessal::ImageCodecError::Kind::unsupportedFormat), {}};
            return false;
    }
}
