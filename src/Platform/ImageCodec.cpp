#include "Platform/ImageCodec.h"

#include <webp/decode.h>

#include <climits>
#include <cstring>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#include <stb/stb_image.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace tessal {
namespace {

std::string kindText(ImageCodecError::Kind kind) {
    switch (kind) {
        case ImageCodecError::Kind::unsupportedFormat:
            return "The data is not a PNG, JPEG or WebP image.";
        case ImageCodecError::Kind::malformed:
            return "The image data could not be decoded.";
        case ImageCodecError::Kind::tooLarge:
            return "The image is too large to decode.";
        case ImageCodecError::Kind::encodingFailed:
            return "The image could not be encoded.";
    }
    return "The image could not be processed.";
}

bool startsWith(std::string_view bytes, std::size_t offset, std::string_view signature) {
    return bytes.size() >= offset + signature.size() && bytes.substr(offset, signature.size()) == signature;
}

void checkDimensions(long long width, long long height, const ImageCodec::Limits& limits) {
    if (width <= 0 || height <= 0) {
        throw ImageCodecError(ImageCodecError::Kind::malformed, "empty image");
    }
    if (width > limits.maximumSide || height > limits.maximumSide ||
        static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) > limits.maximumPixels) {
        throw ImageCodecError(ImageCodecError::Kind::tooLarge, std::to_string(width) + "x" + std::to_string(height));
    }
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
            image.rgb[i * 3 + c] = static_cast<std::uint8_t>((value * alpha + 255u * (255u - alpha) + 127u) / 255u);
        }
    }
    return image;
}

DecodedImage decodeWebP(std::string_view bytes, const ImageCodec::Limits& limits) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    int width = 0;
    int height = 0;
    if (!WebPGetInfo(data, bytes.size(), &width, &height)) {
        throw ImageCodecError(ImageCodecError::Kind::malformed, "invalid WebP header");
    }
    checkDimensions(width, height, limits);
    std::uint8_t* rgba = WebPDecodeRGBA(data, bytes.size(), &width, &height);
    if (rgba == nullptr) {
        throw ImageCodecError(ImageCodecError::Kind::malformed, "invalid WebP data");
    }
    struct Free {
        std::uint8_t* p;
        ~Free() { WebPFree(p); }
    } guard{rgba};
    return flattened(rgba, width, height);
}

DecodedImage decodeStb(std::string_view bytes, const ImageCodec::Limits& limits) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        throw ImageCodecError(ImageCodecError::Kind::tooLarge, "file too large");
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) {
        const char* reason = stbi_failure_reason();
        throw ImageCodecError(ImageCodecError::Kind::malformed, reason ? reason : "unreadable header");
    }
    checkDimensions(width, height, limits);
    stbi_uc* rgba = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
    if (rgba == nullptr) {
        const char* reason = stbi_failure_reason();
        throw ImageCodecError(ImageCodecError::Kind::malformed, reason ? reason : "undecodable data");
    }
    struct Free {
        stbi_uc* p;
        ~Free() { stbi_image_free(p); }
    } guard{rgba};
    return flattened(rgba, width, height);
}

void appendToString(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace

ImageCodecError::ImageCodecError(Kind kind, std::string detail)
    : CodedError(ImageCodec::errorDomain, static_cast<int>(kind),
                 detail.empty() ? kindText(kind) : kindText(kind) + " (" + detail + ")"),
      kind_(kind) {}

std::optional<ImageFormat> ImageCodec::sniff(std::string_view bytes) {
    if (startsWith(bytes, 0, std::string_view("\x89PNG\r\n\x1a\n", 8))) return ImageFormat::png;
    if (startsWith(bytes, 0, "\xFF\xD8\xFF")) return ImageFormat::jpeg;
    if (startsWith(bytes, 0, "RIFF") && startsWith(bytes, 8, "WEBP")) return ImageFormat::webp;
    return std::nullopt;
}

DecodedImage ImageCodec::decode(std::string_view bytes) { return decode(bytes, Limits{}); }

DecodedImage ImageCodec::decode(std::string_view bytes, Limits limits) {
    const auto format = sniff(bytes);
    if (!format) {
        throw ImageCodecError(ImageCodecError::Kind::unsupportedFormat, {});
    }
    if (*format == ImageFormat::webp) {
        return decodeWebP(bytes, limits);
    }
    return decodeStb(bytes, limits);
}

std::string ImageCodec::encodePng(const DecodedImage& image) {
    const std::size_t expected = static_cast<std::size_t>(image.width > 0 ? image.width : 0) *
                                 static_cast<std::size_t>(image.height > 0 ? image.height : 0) * 3;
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
