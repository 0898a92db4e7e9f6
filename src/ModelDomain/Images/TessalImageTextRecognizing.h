#pragma once

#include <string>

#include "ModelDomain/Chat/TessalImageAttachment.h"

namespace tessal {

// Recognises the text in an image; throws on failure.
class TessalImageTextRecognizing {
public:
    virtual ~TessalImageTextRecognizing() = default;
    virtual std::string recognizeText(const TessalImageAttachment& image) = 0;
};

}  // namespace tessal
