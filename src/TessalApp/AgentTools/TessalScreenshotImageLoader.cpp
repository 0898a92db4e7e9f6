/*
 * Turns a path or raw bytes into a size-checked PNG attachment. The path overload vets and reads
 * the file, then passes its bytes to the byte overload, which decodes, shrinks and re-encodes
 * them, so both entrances end in the same checks. File and codec failures are mapped to one of two
 * import error kinds, while a stop request surfaces as CancellationError between the steps.
 * Nothing is kept from one call to the next.
 */
#include "TessalApp/AgentTools/TessalScreenshotImageLoader.h"

#include <array>

#include "Platform/ImageCodec.h"
#include "Platform/SafeFile.h"
#include "Platform/Text.h"
#include "TessalApp/Basics/TessalAppText.h"

namespace tessal {
namespace {

std::string importErrorText(TessalScreenshotImportError::Kind kind) {
    if (kind == TessalScreenshotImportError::Kind::tooLarge)
        return TessalAppText::string("screenshotImageTooLarge",
                                     "This image exceeds the attachment limit. Choose a smaller image or remove an "
                                     "attachment.");
    return TessalAppText::string("screenshotInvalidImage",
                                 "This file is not a readable image. Choose a PNG, JPEG, HEIC, or another supported "
                                 "image.");
}

void stopImportIfRequested(const std::stop_token& stop) {
    if (stop.stop_requested()) throw CancellationError();
}

[[noreturn]] void failImport(TessalScreenshotImportError::Kind kind) { throw TessalScreenshotImportError(kind); }

}  // namespace

TessalScreenshotImportError::TessalScreenshotImportError(Kind kind) : Error(importErrorText(kind)), kind_(kind) {}

namespace TessalScreenshotImageLoader {

TessalImageAttachment load(const std::filesystem::path& file, std::stop_token stop) {
    stopImportIfRequested(stop);
    // A relative path would depend on the process's working directory, so it is refused before
    // anything is opened.
    if (!file.is_absolute()) failImport(TessalScreenshotImportError::Kind::invalidImage);
    safe_file::OpenedFile opened;
    try {
        opened = safe_file::openChosenFileForReading(file);
    } catch (const SafeFileError&) {
        failImport(TessalScreenshotImportError::Kind::invalidImage);
    }
    if (!S_ISREG(opened.status.st_mode)) failImport(TessalScreenshotImportError::Kind::invalidImage);
    // A file of exactly 20,971,520 bytes passes. The size is tested here so that an oversized file
    // is refused before a byte of it is read.
    if (opened.status.st_size < 0 || static_cast<std::size_t>(opened.status.st_size) > maximumSourceBytes)
        failImport(TessalScreenshotImportError::Kind::tooLarge);
    std::string bytes;
    try {
        // One byte more than allowed tells a file that grew since it was looked at.
        bytes = safe_file::readUpTo(opened.descriptor.get(), maximumSourceBytes + 1,
                                    static_cast<std::size_t>(opened.status.st_size));
    } catch (const SafeFileError&) {
        failImport(TessalScreenshotImportError::Kind::invalidImage);
    }
    // A file that grew arrives here with 20,971,521 bytes and is refused by the size test of the
    // byte overload. The file name may hold arbitrary bytes, hence the sanitizing.
    return load(bytes, text::sanitizeUtf8(file.filename().string()), stop);
}

TessalImageAttachment load(std::string_view bytes, const std::string& name, std::stop_token stop) {
    stopImportIfRequested(stop);
    if (bytes.size() > maximumSourceBytes) failImport(TessalScreenshotImportError::Kind::tooLarge);
    if (bytes.empty()) failImport(TessalScreenshotImportError::Kind::invalidImage);
    DecodedImage image;
    try {
        image = ImageCodec::scaledToFit(ImageCodec::decodeUpright(bytes, ImageCodec::Limits{}), maximumSide);
    } catch (const ImageCodecError& error) {
        // The codec's own size limit keeps its meaning for the user; its other failures count as
        // an unreadable image.
        failImport(error.kind() == ImageCodecError::Kind::tooLarge ? TessalScreenshotImportError::Kind::tooLarge
                                                                   : TessalScreenshotImportError::Kind::invalidImage);
    }
    stopImportIfRequested(stop);
    std::string png;
    try {
        png = ImageCodec::encodePng(image);
    } catch (const ImageCodecError&) {
        failImport(TessalScreenshotImportError::Kind::invalidImage);
    }
    // PNG is lossless, so a small, strongly compressed source can grow past the attachment limit
    // even after shrinking.
    if (png.size() > TessalImageAttachment::maximumDataBytes) failImport(TessalScreenshotImportError::Kind::tooLarge);
    stopImportIfRequested(stop);
    return TessalImageAttachment(Uuid::random(), name, "image/png", std::move(png));
}

// Expects the extension without its dot, in either case: "PNG" matches, ".png" does not.
bool isImageExtension(std::string_view extension) {
    static constexpr std::array<std::string_view, 10> kExtensions = {"png",  "jpg",  "jpeg", "tif",  "tiff",
                                                                     "heic", "heif", "gif",  "webp", "bmp"};
    const std::string lowered = text::lowercased(extension);
    return std::find(kExtensions.begin(), kExtensions.end(), lowered) != kExtensions.end();
}

}  // namespace TessalScreenshotImageLoader
}  // namespace tessal
