/*
 * Turns image bytes into packed 8-bit RGB pixels, without alpha, and turns such pixels into PNG.
 * The leading bytes, not a file name, choose the decoder: stb handles PNG, JPEG, GIF and BMP in
 * this process, while WebP, TIFF and HEIF go to a module loaded on demand. Both paths end in
 * flattened(), which blends transparency onto white, so scaling and encoding deal with three
 * channels only. Declared sizes are checked against the caller's limits before stb decodes the
 * pixels. Failures found here are thrown as ImageCodecError.
 */
#include "Platform/ImageCodec.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Platform/EngineModule.h"
#include "Platform/ImageDecodingEngine.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#include <stb/stb_image.h>

// zlib deflates the pictures: stb's own compressor took most of a window capture's time
// (about 40 ms for a 1280x800 window) for a larger file.
namespace {
// Called by stb's PNG writer through STBIW_ZLIB_COMPRESS. The writer releases the returned buffer
// with free(), so it has to come from malloc. A null result makes the writer fail, which encodePng
// reports as encodingFailed. The quality argument is ignored in favour of zlib's default level.
unsigned char* zlibDeflate(unsigned char* data, int length, int* outLength, int /*quality*/) {
    uLongf bound = compressBound(static_cast<uLong>(length));
    auto* out = static_cast<unsigned char*>(std::malloc(bound));
    if (out == nullptr) return nullptr;
    // `bound` goes in as the buffer's capacity and comes back as the number of bytes written,
    // which is why it is read again for outLength. compressBound gives the worst case, so data
    // that does not compress still fits.
    if (compress2(out, &bound, data, static_cast<uLong>(length), Z_DEFAULT_COMPRESSION) != Z_OK) {
        std::free(out);
        return nullptr;
    }
    *outLength = static_cast<int>(bound);
    return out;
}
}  // namespace

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
// Has to be defined before the include below, because the writer's implementation is compiled
// there and picks up the macro then.
#define STBIW_ZLIB_COMPRESS zlibDeflate
#include <stb/stb_image_write.h>

#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>

namespace tessal {
namespace {

std::string kindText(ImageCodecError::Kind kind) {
    switch (kind) {
        case ImageCodecError::Kind::unsupportedFormat:
            return "The data is not an image of a known format.";
        case ImageCodecError::Kind::malformed:
            return "The image data could not be decoded.";
        case ImageCodecError::Kind::tooLarge:
            return "The image is too large to decode.";
        case ImageCodecError::Kind::encodingFailed:
            return "The image could not be encoded.";
        case ImageCodecError::Kind::decoderUnavailable:
            return "The decoder for this image format could not be loaded.";
    }
    // Reached when the kind holds a number outside the enumerators, which the cast in throwFailure
    // makes possible.
    return "The image could not be processed.";
}

// The size test comes first because substr throws when the offset lies past the end; short input
// simply does not match.
bool startsWith(std::string_view bytes, std::size_t offset, std::string_view signature) {
    return bytes.size() >= offset + signature.size() && bytes.substr(offset, signature.size()) == signature;
}

// The number in failure.kind is taken over unchanged as an ImageCodecError::Kind, so both sides
// must number their kinds alike. Reordering one enumeration alone would report the wrong error.
[[noreturn]] void throwFailure(const image_decoding_engine::Failure& failure) {
    throw ImageCodecError(static_cast<ImageCodecError::Kind>(failure.kind), failure.detail);
}

void checkDimensions(long long width, long long height, const ImageCodec::Limits& limits) {
    image_decoding_engine::Failure failure;
    if (!image_decoding_engine::fits(width, height, limits, failure)) throwFailure(failure);
}

// RGBA to RGB over a white background.
DecodedImage flattened(const std::uint8_t* rgba, int width, int height) {
    DecodedImage image;
    image.width = width;
    image.height = height;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    image.rgb.resize(pixels * 3);
    for (std::size_t i = 0; i < pixels; ++i) {
        const unsigned alpha = rgba[i * 4 + 3];
        for (std::size_t c = 0; c < 3; ++c) {
            const unsigned value = rgba[i * 4 + c];
            // Adding 127 before dividing by 255 rounds to the nearest value. Black at alpha 128
            // gives (0 + 255 * 127 + 127) / 255 = 127; alpha 255 returns the colour unchanged and
            // alpha 0 gives 255, plain white.
            image.rgb[i * 3 + c] = static_cast<std::uint8_t>((value * alpha + 255u * (255u - alpha) + 127u) / 255u);
        }
    }
    return image;
}

// Lowest byte first: the bytes 00 05 give 0x0500 = 1280. The caller must make sure that at + width
// lies within the data, as nothing is checked here.
std::uint32_t littleEndian(std::string_view bytes, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

// The size a PNG, GIF or BMP header declares, checked before the decoder sees the data,
// so that a small file claiming a huge image is refused as too large.
void checkHeaderDimensions(std::string_view bytes, const ImageCodec::Limits& limits) {
    const auto format = ImageCodec::sniff(bytes);
    // Stays at -1 for a JPEG, whose size has no fixed offset, and for a header that is too short.
    // The limits are then not tested here but after stbi_info_from_memory in decodeStb.
    long long width = -1;
    long long height = -1;
    if (format == ImageFormat::png && bytes.size() >= 24) {
        auto bigEndian = [&](std::size_t at) {
            std::uint32_t value = 0;
            for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
            return value;
        };
        // The 8-byte signature, the first chunk's length and its type take 16 bytes, so the width
        // is at 16 and the height at 20. Both end within the 24 bytes tested above.
        width = bigEndian(16);
        height = bigEndian(20);
    } else if (format == ImageFormat::gif && bytes.size() >= 10) {
        width = littleEndian(bytes, 6, 2);
        height = littleEndian(bytes, 8, 2);
    } else if (format == ImageFormat::bmp && bytes.size() >= 26) {
        width = static_cast<std::int32_t>(littleEndian(bytes, 18, 4));
        // A BMP stores a negative height when its rows run from top to bottom, so only the
        // magnitude counts. The value is widened before llabs, so even the lowest 32-bit number
        // has a valid magnitude.
        height = std::llabs(static_cast<std::int32_t>(littleEndian(bytes, 22, 4)));
    }
    if (width > 0 && height > 0) checkDimensions(width, height, limits);
}

DecodedImage decodeStb(std::string_view bytes, const ImageCodec::Limits& limits) {
    checkHeaderDimensions(bytes, limits);
    // stb takes the length as an int, so a larger size would not survive the cast below.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        throw ImageCodecError(ImageCodecError::Kind::tooLarge, "file too large");
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int width = 0;
    int height = 0;
    int channels = 0;
    // Reads only the header, so that the limits can be applied before the pixel buffer is
    // allocated by the load below.
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) {
        const char* reason = stbi_failure_reason();
        // stb refuses a header whose pixel buffer could not be allocated: too large, not broken.
        if (reason && std::string_view(reason) == "too large")
            throw ImageCodecError(ImageCodecError::Kind::tooLarge, reason);
        throw ImageCodecError(ImageCodecError::Kind::malformed, reason ? reason : "unreadable header");
    }
    checkDimensions(width, height, limits);
    // Asking for 4 channels makes stb expand grey and RGB sources with alpha 255, which gives
    // flattened() one layout to handle.
    stbi_uc* rgba = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
    if (rgba == nullptr) {
        const char* reason = stbi_failure_reason();
        throw ImageCodecError(ImageCodecError::Kind::malformed, reason ? reason : "undecodable data");
    }
    // Releases stb's buffer after the result is built, and also when flattened() throws because
    // its own allocation failed.
    struct Free {
        stbi_uc* p;
        ~Free() { stbi_image_free(p); }
    } guard{rgba};
    return flattened(rgba, width, height);
}

std::uint32_t bigEndian32(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
           static_cast<unsigned char>(bytes[at + 3]);
}

// The orientation tag of IFD0 in an EXIF block (a TIFF header and what follows).
int tiffBlockOrientation(std::string_view block) {
    if (block.substr(0, 6) == std::string_view("Exif\0\0", 6)) block.remove_prefix(6);
    if (block.size() < 8) return 1;
    const bool little = block.substr(0, 2) == "II";
    if (!little && block.substr(0, 2) != "MM") return 1;
    // Reads a number in the block's own byte order, and 0 when it would run past the end. A
    // directory offset outside the block therefore yields a count of 0, and the loop below does
    // not run. In an "II" block the bytes 12 01 are taken in reverse and give 0x0112.
    auto read = [&](std::size_t at, std::size_t width) -> std::uint32_t {
        if (at + width > block.size()) return 0;
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            const auto byte = static_cast<unsigned char>(block[at + (little ? width - 1 - i : i)]);
            value = value << 8 | byte;
        }
        return value;
    };
    if (read(2, 2) != 42) return 1;
    const std::size_t directory = read(4, 4);
    const std::size_t count = read(directory, 2);
    for (std::size_t entry = 0; entry < count; ++entry) {
        // A directory starts with a 2-byte count, followed by entries of 12 bytes: tag, type,
        // value count and value. The orientation is a 16-bit number at the start of the value
        // field, hence the 2-byte read at offset 8.
        const std::size_t at = directory + 2 + entry * 12;
        if (at + 12 > block.size()) break;
        if (read(at, 2) == 0x0112) {
            const auto value = static_cast<int>(read(at + 8, 2));
            return value >= 1 && value <= 8 ? value : 1;
        }
    }
    return 1;
}

// Output pixel (x, y) of an image turned by `orientation` comes from this source pixel.
DecodedImage oriented(const DecodedImage& image, int orientation) {
    if (orientation <= 1 || orientation > 8) return image;
    const int w = image.width;
    const int h = image.height;
    // Orientations 5 to 8 exchange rows and columns, so width and height swap while the number of
    // pixels stays the same.
    const bool swaps = orientation >= 5;
    DecodedImage result;
    result.width = swaps ? h : w;
    result.height = swaps ? w : h;
    result.rgb.resize(image.rgb.size());
    for (int y = 0; y < result.height; ++y) {
        for (int x = 0; x < result.width; ++x) {
            int sx = x;
            int sy = y;
            switch (orientation) {
                case 2:
                    sx = w - 1 - x;
                    break;
                case 3:
                    sx = w - 1 - x;
                    sy = h - 1 - y;
                    break;
                case 4:
                    sy = h - 1 - y;
                    break;
                case 5:
                    sx = y;
                    sy = x;
                    break;
                case 6:
                    // A quarter turn clockwise. For a 4x2 source the result is 2x4, and its top
                    // right pixel (1, 0) comes from sx = 0, sy = 2 - 1 - 1 = 0, the source's top
                    // left.
                    sx = y;
                    sy = h - 1 - x;
                    break;
                case 7:
                    sx = w - 1 - y;
                    sy = h - 1 - x;
                    break;
                case 8:
                    sx = w - 1 - y;
                    sy = x;
                    break;
                default:
                    break;
            }
            std::memcpy(&result.rgb[(static_cast<std::size_t>(y) * result.width + x) * 3],
                        &image.rgb[(static_cast<std::size_t>(sy) * w + sx) * 3], 3);
        }
    }
    return result;
}

// WebP, TIFF and HEIF through the image module, loaded with the first such file.
DecodedImage decodeInModule(ImageFormat format, std::string_view bytes, const ImageCodec::Limits& limits) {
    image_decoding_engine::Decode decodeWith = nullptr;
    try {
        // A module that cannot be loaded becomes decoderUnavailable, so callers can tell it from a
        // broken picture.
        decodeWith = engine_module::function<image_decoding_engine::Decode>(image_decoding_engine::moduleFile,
                                                                            image_decoding_engine::decodeFunction);
    } catch (const engine_module::LoadError& error) {
        throw ImageCodecError(ImageCodecError::Kind::decoderUnavailable, error.what());
    }
    image_decoding_engine::Pixels pixels;
    image_decoding_engine::Failure failure;
    if (!decodeWith(format, bytes, limits, pixels, failure)) throwFailure(failure);
    DecodedImage image = flattened(pixels.rgba.data(), pixels.width, pixels.height);
    pixels.rgba = {};
    if (pixels.orientation <= 1) return image;
    // The turn reported by the module is applied here, so decode() already returns these pictures
    // turned, unlike those from decodeStb.
    return oriented(image, pixels.orientation);
}

// The PNG writer's output callback; `context` is the std::string that encodePng passes along, and
// it must outlive the write.
void appendToString(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace

// The kind doubles as the numeric code of the error. A detail is appended in brackets, as in "The
// image data could not be decoded. (unreadable header)".
ImageCodecError::ImageCodecError(Kind kind, std::string detail)
    : CodedError(ImageCodec::errorDomain, static_cast<int>(kind),
                 detail.empty() ? kindText(kind) : kindText(kind) + " (" + detail + ")"),
      kind_(kind) {}

std::optional<ImageFormat> ImageCodec::sniff(std::string_view bytes) {
    if (startsWith(bytes, 0, std::string_view("\x89PNG\r\n\x1a\n", 8))) return ImageFormat::png;
    if (startsWith(bytes, 0, "\xFF\xD8\xFF")) return ImageFormat::jpeg;
    // Bytes 4 to 7 hold the RIFF size, which varies, so they are skipped.
    if (startsWith(bytes, 0, "RIFF") && startsWith(bytes, 8, "WEBP")) return ImageFormat::webp;
    if (startsWith(bytes, 0, "GIF87a") || startsWith(bytes, 0, "GIF89a")) return ImageFormat::gif;
    if (startsWith(bytes, 0, "BM") && bytes.size() > 26) return ImageFormat::bmp;
    // The explicit length of 4 keeps the zero byte in the signature. Without it the second literal
    // would end after "MM" and match far too much.
    if (startsWith(bytes, 0, std::string_view("II*\0", 4)) || startsWith(bytes, 0, std::string_view("MM\0*", 4)))
        return ImageFormat::tiff;
    // The first four bytes are the size of the box. Only the major brand at offset 8 is compared,
    // so a file that names one of these only among its compatible brands is not recognised.
    if (startsWith(bytes, 4, "ftyp")) {
        for (const char* brand : {"heic", "heix", "hevc", "hevx", "heim", "heis", "hevm", "hevs", "mif1", "msf1"})
            if (startsWith(bytes, 8, brand)) return ImageFormat::heif;
    }
    return std::nullopt;
}

DecodedImage ImageCodec::decode(std::string_view bytes) { return decode(bytes, Limits{}); }

DecodedImage ImageCodec::decode(std::string_view bytes, Limits limits) {
    const auto format = sniff(bytes);
    if (!format) {
        throw ImageCodecError(ImageCodecError::Kind::unsupportedFormat, {});
    }
    switch (*format) {
        case ImageFormat::webp:
        case ImageFormat::tiff:
        case ImageFormat::heif:
            return decodeInModule(*format, bytes, limits);
        default:
            return decodeStb(bytes, limits);
    }
}

// Decodes, then applies the orientation found in the file's own metadata. exifOrientation gives 1
// for TIFF and HEIF, so their turn from decodeInModule is not applied a second time.
DecodedImage ImageCodec::decodeUpright(std::string_view bytes, Limits limits) {
    DecodedImage image = decode(bytes, limits);
    const int orientation = exifOrientation(bytes);
    return orientation == 1 ? image : oriented(image, orientation);
}

// Walks the container's segments or chunks without decoding pixels, and gives 1 when no usable tag
// is found. Each step checks the declared length against the remaining bytes before using it.
int ImageCodec::exifOrientation(std::string_view bytes) {
    const auto format = sniff(bytes);
    if (format == ImageFormat::jpeg) {
        std::size_t at = 2;
        while (at + 4 <= bytes.size() && static_cast<unsigned char>(bytes[at]) == 0xFF) {
            const auto marker = static_cast<unsigned char>(bytes[at + 1]);
            // Start of scan or end of image: after the former comes compressed data, which cannot
            // be walked as segments.
            if (marker == 0xDA || marker == 0xD9) break;
            const std::size_t length =
                static_cast<unsigned char>(bytes[at + 2]) << 8 | static_cast<unsigned char>(bytes[at + 3]);
            // The length counts its own two bytes, so anything below 2 is invalid and would make
            // length - 2 wrap around. With length 16 the payload is 14 bytes and the next segment
            // begins 18 bytes on.
            if (length < 2 || at + 2 + length > bytes.size()) break;
            if (marker == 0xE1) {
                const auto block = bytes.substr(at + 4, length - 2);
                // Other metadata may use the same marker, so a block without this prefix is passed
                // over and the walk goes on.
                if (block.substr(0, 6) == std::string_view("Exif\0\0", 6)) return tiffBlockOrientation(block);
            }
            at += 2 + length;
        }
    } else if (format == ImageFormat::png) {
        std::size_t at = 8;
        while (at + 12 <= bytes.size()) {
            const std::size_t length = bigEndian32(bytes, at);
            const auto type = bytes.substr(at + 4, 4);
            // A chunk takes 12 bytes besides its data: length, type and checksum. The loop
            // condition guarantees that this subtraction cannot wrap. The search ends at the first
            // image data, so an eXIf chunk placed later is not considered.
            if (type == "IDAT" || length > bytes.size() - at - 12) break;
            if (type == "eXIf") return tiffBlockOrientation(bytes.substr(at + 8, length));
            at += 12 + length;
        }
    } else if (format == ImageFormat::webp) {
        std::size_t at = 12;
        while (at + 8 <= bytes.size()) {
            const std::size_t length = static_cast<unsigned char>(bytes[at + 4]) |
                                       static_cast<unsigned char>(bytes[at + 5]) << 8 |
                                       static_cast<unsigned char>(bytes[at + 6]) << 16 |
                                       static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 7])) << 24;
            if (length > bytes.size() - at - 8) break;
            if (bytes.substr(at, 4) == "EXIF") return tiffBlockOrientation(bytes.substr(at + 8, length));
            // RIFF chunks are padded to an even size that the length leaves out: a length of 5
            // advances by 8 + 5 + 1 = 14.
            at += 8 + length + (length & 1);
        }
    }
    return 1;
}

// Only ever shrinks. An image that already fits comes back unchanged, as it does for a maximumSide
// of zero or less.
DecodedImage ImageCodec::scaledToFit(DecodedImage image, int maximumSide) {
    const int longer = std::max(image.width, image.height);
    if (maximumSide <= 0 || longer <= maximumSide) return image;
    // Whole-number arithmetic, so the longer side is exactly `maximumSide`.
    auto side = [&](int value) {
        // 4000x3000 with a maximum of 1600 gives 1600x1200. The product is formed in long long
        // because it can exceed an int, and the floor of 1 keeps a very thin image, such as 5000x1
        // reduced to 100, from losing a side.
        return std::max(1, static_cast<int>(static_cast<long long>(value) * maximumSide / longer));
    };
    DecodedImage result;
    result.width = side(image.width);
    result.height = side(image.height);
    result.rgb.resize(static_cast<std::size_t>(result.width) * result.height * 3);
    // A stride of 0 tells stb that the rows are packed without gaps, as they are in DecodedImage.
    if (!stbir_resize_uint8(image.rgb.data(), image.width, image.height, 0, result.rgb.data(), result.width,
                            result.height, 0, 3))
        throw ImageCodecError(ImageCodecError::Kind::encodingFailed, "scaling failed");
    return result;
}

std::string ImageCodec::encodePng(const DecodedImage& image) {
    const std::size_t expected = static_cast<std::size_t>(image.width > 0 ? image.width : 0) *
                                 static_cast<std::size_t>(image.height > 0 ? image.height : 0) * 3;
    // The writer reads width * height * 3 bytes without knowing the buffer's size, so a mismatch
    // has to be refused first. The last test keeps the row stride, image.width * 3, within an int.
    if (image.width <= 0 || image.height <= 0 || image.rgb.size() != expected || image.width > INT_MAX / 3) {
        throw ImageCodecError(ImageCodecError::Kind::encodingFailed, "pixel buffer does not match the size");
    }
    std::string out;
    if (!stbi_write_png_to_func(&appendToString, &out, image.width, image.height, 3, image.rgb.data(),
                                image.width * 3)) {
        throw ImageCodecError(ImageCodecError::Kind::encodingFailed, {});
    }
    return out;
}

}  // namespace tessal
