#pragma once

#include <string>

#include "ModelDomain/Chat/TessalImageAttachment.h"

namespace tessal {

// Recognises the text in an image; throws on failure.
class TessalImageTextRecognizing {
public:
    virtual ~TessalImageTextRecognizing() = default;
    virtual std::string recognizeText(const TessalImageAttachment& image) = 0;
    // The images of a request are read: what the recogniser holds for reading may go
    // until the next read. Called with no read in progress from the same caller.
    virtual void endReading() {}
};

}  // namespace tessal
