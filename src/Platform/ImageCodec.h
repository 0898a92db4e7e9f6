#pragma once

// Decoding of the image files that travel with messages (PNG, JPEG, WebP, and for
// attachments GIF, BMP, TIFF and HEIC/HEIF) into plain pixels, scaling, and PNG
// encoding. Backed by stb_image / stb_image_write / stb_image_resize, and by libwebp,
// libtiff and libheif, which are loaded with the first such file (Platform/EngineModule.h).
// For the text inside an image use TextRecognizer.h; for PDF pages, PdfRenderer.h.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/CodedError.h"

namespace tessal {

enum class ImageFormat { png, jpeg, webp, gif, bmp, tiff, heif };

// 8-bit RGB pixels, rows top to bottom without padding. Transparent parts of the
// source are composited on white, as a viewer shows them.
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    bool operator==(const DecodedImage&) const = default;
};

class ImageCodecError : public CodedError {
public:
    enum class Kind {
        unsupportedFormat = 1,  // not data of a known image format
        malformed = 2,          // the decoder refused the data
        tooLarge = 3,           // dimensions over the decoding limits
        encodingFailed = 4,
        decoderUnavailable = 5,  // the module of the WebP, TIFF and HEIF decoders could not be loaded
    };

    ImageCodecError(Kind kind, std::string detail);
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

class ImageCodec {
public:
    static constexpr const char* errorDomain = "tessal.image-codec";

    // Decoding refuses images whose pixel buffers would be unreasonably large, so a
    // small compressed file cannot make the process allocate gigabytes.
    struct Limits {
        int maximumSide = 32768;
        std::size_t maximumPixels = 64u * 1024u * 1024u;
    };

    // The format named by the data's signature, or nullopt.
    static std::optional<ImageFormat> sniff(std::string_view bytes);

    // Throws ImageCodecError.
    static DecodedImage decode(std::string_view bytes);
    static DecodedImage decode(std::string_view bytes, Limits limits);
    // The same, turned upright by the image's own orientation (the EXIF tag of a JPEG,
    // PNG or WebP; TIFF and HEIF carry theirs into the decoder), and of a multi-frame
    // file (GIF, TIFF, HEIF) the first frame only.
    static DecodedImage decodeUpright(std::string_view bytes, Limits limits);

    // The EXIF orientation (1-8) that the data declares, 1 when none.
    static int exifOrientation(std::string_view bytes);

    // The image shrunk so that its longer side is at most `maximumSide` (aspect ratio
    // kept, each side at least 1); an image within it comes back unchanged.
    static DecodedImage scaledToFit(DecodedImage image, int maximumSide);

    // PNG file bytes of the image. Throws ImageCodecError (encodingFailed) for an
    // image whose buffer does not match its size.
    static std::string encodePng(const DecodedImage& image);
};

}  // namespace tessal
