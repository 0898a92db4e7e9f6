/*
 * Turns one image into text by validating it, passing its bytes to a line reader and joining the
 * lines that are not empty. The reader is either a closure over the tesseract engine or a function
 * handed in, and in the second case there is no engine to release.
 */
#include "TessalModelData/ImageText/TessalTesseractTextRecognizer.h"

#include "ModelDomain/Chat/ChatMessage.h"
#include "ModelDomain/Chat/TessalImageAttachment.h"
#include "ModelDomain/Images/TessalImageTextError.h"
#include "ModelDomain/Images/TessalImageTextLimits.h"
#include "ModelDomain/Images/TessalImageTextRecognitionFailure.h"
#include "Platform/Task.h"

namespace tessal {

TessalTesseractTextRecognizer::TessalTesseractTextRecognizer()
    : TessalTesseractTextRecognizer(TextRecognizer::Options{}) {}

TessalTesseractTextRecognizer::TessalTesseractTextRecognizer(TextRecognizer::Options options)
    : engine_(std::make_shared<TextRecognizer>(std::move(options))) {
    // Captures the shared engine pointer rather than this object, so the closure keeps the engine
    // alive by itself.
    reader_ = [engine = engine_](std::string_view encodedImage) { return engine->recognizeLines(encodedImage); };
}

TessalTesseractTextRecognizer::TessalTesseractTextRecognizer(LineReader reader) : reader_(std::move(reader)) {}

void TessalTesseractTextRecognizer::endReading() {
    if (engine_) engine_->release();
}

std::string TessalTesseractTextRecognizer::recognizeText(const TessalImageAttachment& image) {
    task::checkCancellation();
    // The same checks a chat request applies: size, media type and signature.
    TessalImageAttachment::validate({ChatMessage::make("user", "", {image})});

    std::vector<std::string> lines;
    try {
        lines = reader_(image.data);
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        // If the task was cancelled, a reader's other error gives way to CancellationError here
        // instead of being wrapped as a recognition failure.
        task::checkCancellation();
        throw TessalImageTextRecognitionFailure(error);
    }
    task::checkCancellation();

    std::string text;
    std::size_t total = 0;
    bool first = true;
    for (const auto& line : lines) {
        task::checkCancellation();
        if (line.empty()) continue;  // a line without a reading
        // Counts the joining line feed: "ab" then "cd" gives 2, then 5.
        const std::size_t next = total + line.size() + (first ? 0 : 1);
        if (next > TessalImageTextLimits::maximumImageTextBytes) {
            throw TessalImageTextError(TessalImageTextError::Kind::textTooLong);
        }
        if (!first) text += '\n';
        text += line;
        total = next;
        first = false;
    }
    return text;
}

}  // namespace tessal
