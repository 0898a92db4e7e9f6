#pragma once

// Turns the images of one tool result (screenshots, typically) into one observation
// message: with the pixels for a model that can see, or with locally recognised text
// and a plain warning for a model that advertises no vision. One per run; safe to call
// from any thread.

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ModelDomain/Chat/TessalImageAttachment.h"
#include "ModelDomain/Development/DevelopmentMessage.h"
#include "ModelDomain/Images/TessalImageTextRecognizing.h"
#include "TessalModelData/ImageText/TessalImageTextPreparation.h"

namespace tessal {

class TessalDevelopmentToolImagePreparation {
public:
    // With the tesseract recogniser.
    TessalDevelopmentToolImagePreparation();
    explicit TessalDevelopmentToolImagePreparation(std::shared_ptr<TessalImageTextRecognizing> recognizer);

    // Nothing for no images. Throws the images' TessalImageAttachmentError and
    // CancellationError (a cancellation during recognition is always a plain
    // cancellation); a failed recognition becomes evidence text, never an error.
    std::optional<DevelopmentMessage> observation(const std::string& tool,
                                                  const std::vector<TessalImageAttachment>& images,
                                                  const std::optional<std::vector<std::string>>& capabilities);

    // The evidence text of a failed recognition.
    static std::string unavailableEvidence(const std::exception_ptr& failure);

private:
    TessalImageTextPreparation textPreparation_;
};

}  // namespace tessal
