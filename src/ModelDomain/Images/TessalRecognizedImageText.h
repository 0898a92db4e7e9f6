#pragma once

#include <string>
#include <utility>

#include "ModelDomain/Chat/TessalImageAttachment.h"

namespace tessal {

// The text recognised in one image, already trimmed; kept only in memory.
struct TessalRecognizedImageText {
    TessalImageAttachment image;
    std::string text;

    TessalRecognizedImageText() = default;
    TessalRecognizedImageText(TessalImageAttachment image, std::string text)
        : image(std::move(image)), text(std::move(text)) {}
};

}  // namespace tessal
