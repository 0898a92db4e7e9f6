#include "TessalCore/TaskState/TessalDevelopmentToolImagePreparation.h"

#include <algorithm>

#include "ModelDomain/Basics/BoundedText.h"
#include "ModelDomain/Chat/ChatMessage.h"
#include "ModelDomain/Development/TessalDevelopmentImageContext.h"
#include "ModelDomain/Images/TessalImageTextError.h"
#include "ModelDomain/Images/TessalImageTextRecognitionFailure.h"
#include "Platform/Task.h"
#include "TessalModelData/ImageText/TessalTesseractTextRecognizer.h"

namespace tessal {

namespace {

constexpr std::string_view kNoVisionWarning =
    "The selected model does not advertise vision. Screenshot pixels are not supplied to it. Only locally recognized "
    "text is available; layout, colors, objects, and other visual details were not analyzed. Do not claim visual "
    "inspection from this text. The captured screenshot remains available as an artifact.";

constexpr std::size_t kDomainBytes = 160;

}  // namespace

TessalDevelopmentToolImagePreparation::TessalDevelopmentToolImagePreparation()
    : TessalDevelopmentToolImagePreparation(std::make_shared<TessalTesseractTextRecognizer>()) {}

TessalDevelopmentToolImagePreparation::TessalDevelopmentToolImagePreparation(
    std::shared_ptr<TessalImageTextRecognizing> recognizer)
    : textPreparation_(std::move(recognizer)) {}

std::string TessalDevelopmentToolImagePreparation::unavailableEvidence(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const TessalImageTextError& error) {
        switch (error.kind()) {
            case TessalImageTextError::Kind::noText:
                return "Local OCR found no readable text. No image evidence is available to this model.";
            case TessalImageTextError::Kind::recognitionFailed:
                return "Local OCR failed. No image evidence is available to this model.";
            case TessalImageTextError::Kind::textTooLong:
                return "Local OCR exceeded the bounded text limit. No image evidence is available to this model.";
        }
    } catch (const TessalImageTextRecognitionFailure& error) {
        return "Local OCR failed (domain: " + boundedAgentPrefix(error.domain(), kDomainBytes) +
               ", code: " + std::to_string(error.code()) + "). No image evidence is available to this model.";
    } catch (...) {
    }
    return "Local OCR could not provide usable text. No image evidence is available to this model.";
}

std::optional<DevelopmentMessage> TessalDevelopmentToolImagePreparation::observation(
    const std::string& tool, const std::vector<TessalImageAttachment>& images,
    const std::optional<std::vector<std::string>>& capabilities) {
    task::checkCancellation();
    if (images.empty()) return std::nullopt;
    DevelopmentMessage withPixels =
        DevelopmentMessage::observation(TessalDevelopmentImageObservation(tool, {}, std::nullopt, false), images);
    TessalDevelopmentImageContext::validate({withPixels});
    bool canSee = !capabilities || capabilities->empty() ||
                  std::find(capabilities->begin(), capabilities->end(), "vision") != capabilities->end();
    if (canSee) return withPixels;

    std::string evidence;
    try {
        auto prepared = textPreparation_.chatMessages({ChatMessage::make("user", "", images)});
        task::checkCancellation();
        evidence = prepared.empty() ? "No OCR evidence was returned." : prepared.front().content;
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        if (task::isCancelled()) throw CancellationError();
        evidence = unavailableEvidence(std::current_exception());
    }
    std::string textEvidence = std::string(kNoVisionWarning) + "\n" + evidence;
    task::checkCancellation();
    return DevelopmentMessage::observation(TessalDevelopmentImageObservation(tool, {}, std::move(textEvidence), false),
                                           {});
}

}  // namespace tessal
