#pragma once

// The decoders behind ImageCodec for WebP, TIFF and HEIF, as the module libtessal_image.so
// makes them (over libwebp, libtiff and libheif); see Platform/EngineModule.h. Plain values
// only cross it: failures come back as a kind of ImageCodecError and a detail, which
// ImageCodec throws. PNG, JPEG, GIF and BMP stay in ImageCodec.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/ImageCodec.h"

namespace tessal::image_decoding_engine {

inline constexpr const char* moduleFile = "libtessal_image.so";
inline constexpr const char* decodeFunction = "tessal_image_decode";

// kind 0 is no failure; otherwise an ImageCodecError::Kind.
struct Failure {
    int kind = 0;
    std::string detail;
};

// 8-bit RGBA pixels, rows top to bottom without padding, and the orientation (1-8, as in
// EXIF) the caller still has to turn them by.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    int orientation = 1;
};

// Whether an image of this size may be decoded under `limits`; the failure when not.
inline bool fits(long long width, long long height, const ImageCodec::Limits& limits, Failure& failure) {
    if (width <= 0 || height <= 0) {
        failure = {static_cast<int>(ImageCodecError::Kind::malformed), "empty image"};
        return false;
    }
    if (width > limits.maximumSide || height > limits.maximumSide ||
        static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) > limits.maximumPixels) {
        failure = {static_cast<int>(ImageCodecError::Kind::tooLarge),
                   std::to_string(width) + "x" + std::to_string(height)};
        return false;
    }
    return true;
}

// Decodes `bytes` of `format` (webp, tiff or heif; of a multi-frame file the first frame);
// false with `failure` when it cannot.
using Decode = bool (*)(ImageFormat format, std::string_view bytes, const ImageCodec::Limits& limits, Pixels& pixels,
                        Failure& failure);

}  // namespace tessal::image_decoding_engine
