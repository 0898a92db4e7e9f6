#pragma once

// Turns an image from outside the chat (a chosen or dropped file, dropped or pasted
// bytes, a screen capture) into a PNG attachment of bounded size: decoded upright, its
// first frame only, shrunk to at most 2,048 pixels on the long side, re-encoded as PNG.
// Runs on a worker; the application model merges the result into the image draft.

#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>

#include "ModelDomain/Chat/TessalImageAttachment.h"
#include "Platform/Error.h"

namespace tessal {

class TessalScreenshotImportError : public Error {
public:
    enum class Kind { invalidImage, tooLarge };
    explicit TessalScreenshotImportError(Kind kind);
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

namespace TessalScreenshotImageLoader {

inline constexpr std::size_t maximumSourceBytes = 20'971'520;
inline constexpr int maximumSide = 2048;

// Reads the file through one descriptor opened without following a final link and
// without waiting (a FIFO is refused, not waited on): a regular file of at most
// 20,971,520 bytes. Named after the file. Throws TessalScreenshotImportError or
// CancellationError.
TessalImageAttachment load(const std::filesystem::path& file, std::stop_token stop = {});
// The same for bytes; `name` is kept as it is.
TessalImageAttachment load(std::string_view bytes, const std::string& name, std::stop_token stop = {});

// Whether a file name's extension is one of the image formats read here.
bool isImageExtension(std::string_view extension);

}  // namespace TessalScreenshotImageLoader

}  // namespace tessal
