#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ModelDomain/Images/TessalImageTextRecognizing.h"
#include "Platform/TextRecognizer.h"

namespace tessal {

// Reads the text of one image on this computer with tesseract (English, Turkish and
// Ukrainian). Calls run one after another.
class TessalTesseractTextRecognizer : public TessalImageTextRecognizing {
public:
    // The engine's reading of one encoded image: its lines in order, each its best
    // reading. Cancellable through the current task.
    using LineReader = std::function<std::vector<std::string>(std::string_view encodedImage)>;

    TessalTesseractTextRecognizer();
    explicit TessalTesseractTextRecognizer(TextRecognizer::Options options);
    // For tests: reads lines with `reader` instead of the engine.
    explicit TessalTesseractTextRecognizer(LineReader reader);

    // The recognised lines joined by a line feed; empty for an image without text.
    // Throws TessalImageAttachmentError (image not acceptable), TessalImageTextError
    // (textTooLong), TessalImageTextRecognitionFailure (the engine failed) or
    // CancellationError (cancellation always wins).
    std::string recognizeText(const TessalImageAttachment& image) override;
    // Lets go of the engine and its language data; the next read makes it again.
    void endReading() override;
    // Whether the engine is held now (for tests).
    bool holdsEngine() const { return engine_ && engine_->holdsEngine(); }

private:
    std::shared_ptr<TextRecognizer> engine_;
    LineReader reader_;
};

}  // namespace tessal
