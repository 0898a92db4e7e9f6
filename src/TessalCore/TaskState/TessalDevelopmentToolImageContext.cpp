#include "TessalCore/TaskState/TessalDevelopmentToolImageContext.h"

#include <algorithm>
#include <string>

#include "ModelDomain/Chat/TessalImageAttachment.h"
#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Development/TessalDevelopmentImageContext.h"

namespace tessal::TessalDevelopmentToolImageContext {

namespace {

constexpr std::size_t kImageSlots = TessalImageAttachment::maximumCount;
constexpr std::size_t kImageBytes = TessalImageAttachment::maximumRequestDataBytes;

std::vector<TessalImageAttachment> imagesOf(const DevelopmentMessage& message) {
    return message.images.value_or(std::vector<TessalImageAttachment>{});
}

DevelopmentMessage historical(const DevelopmentMessage& message) {
    const auto& observation = *message.imageObservation;
    return DevelopmentMessage::observation(
        TessalDevelopmentImageObservation(observation.tool, observation.omittedImageNames, observation.textEvidence,
                                          true),
        imagesOf(message));
}

}  // namespace

bool isObservation(const DevelopmentMessage& message) {
    return message.imageObservation.has_value() && message.role == "user" &&
           (!message.toolCalls || message.toolCalls->empty()) && !message.toolName && !message.toolCallID;
}

std::vector<DevelopmentExchange> appending(const std::vector<DevelopmentMessage>& observations,
                                           const std::vector<DevelopmentExchange>& exchanges,
                                           const std::vector<DevelopmentMessage>& base) {
    if (observations.empty()) return exchanges;

    std::vector<DevelopmentMessage> candidates;
    std::vector<DevelopmentExchange> remaining;
    for (const auto& exchange : exchanges) {
        DevelopmentExchange kept;
        for (const auto& message : exchange.messages) {
            if (isObservation(message)) {
                candidates.push_back(historical(message));
            } else {
                kept.messages.push_back(message);
            }
        }
        if (!kept.messages.empty()) remaining.push_back(std::move(kept));
    }
    candidates.insert(candidates.end(), observations.begin(), observations.end());

    std::vector<std::string> olderOmittedNames;
    if (candidates.size() > kImageSlots) {
        std::size_t dropped = candidates.size() - kImageSlots;
        for (std::size_t index = 0; index < dropped; ++index) {
            for (const auto& image : imagesOf(candidates[index])) olderOmittedNames.push_back(image.name);
        }
        candidates.erase(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(dropped));
    }

    std::vector<DevelopmentMessage> transcript = base;
    for (const auto& exchange : remaining) {
        transcript.insert(transcript.end(), exchange.messages.begin(), exchange.messages.end());
    }
    TessalDevelopmentImageContext::validate(transcript);

    std::size_t usedSlots = 0;
    std::size_t usedBytes = 0;
    for (const auto& message : transcript) {
        for (const auto& image : imagesOf(message)) {
            usedSlots += 1;
            usedBytes += image.data.size();
        }
    }
    std::size_t freeSlots = usedSlots >= kImageSlots ? 0 : kImageSlots - usedSlots;
    std::size_t freeBytes = usedBytes >= kImageBytes ? 0 : kImageBytes - usedBytes;

    std::vector<DevelopmentMessage> placed(candidates.size());
    for (std::size_t position = candidates.size(); position-- > 0;) {
        const DevelopmentMessage& candidate = candidates[position];
        if (!isObservation(candidate)) {
            throw DevelopmentAgentError::invalidTool("Screenshot evidence must be a native user-role observation.");
        }
        TessalDevelopmentImageContext::validate({candidate});
        const auto& observation = *candidate.imageObservation;
        std::vector<std::string> omitted = observation.omittedImageNames;
        if (position + 1 == candidates.size()) {
            omitted.insert(omitted.end(), olderOmittedNames.begin(), olderOmittedNames.end());
        }
        const std::vector<TessalImageAttachment> images = imagesOf(candidate);
        std::vector<bool> keeps(images.size(), false);
        for (std::size_t index = images.size(); index-- > 0;) {
            const auto& image = images[index];
            if (freeSlots > 0 && image.data.size() <= freeBytes) {
                keeps[index] = true;
                freeSlots -= 1;
                freeBytes -= image.data.size();
            } else {
                omitted.insert(omitted.begin(), image.name);
            }
        }
        std::vector<TessalImageAttachment> kept;
        for (std::size_t index = 0; index < images.size(); ++index) {
            if (keeps[index]) kept.push_back(images[index]);
        }
        placed[position] = DevelopmentMessage::observation(
            TessalDevelopmentImageObservation(observation.tool, std::move(omitted), observation.textEvidence,
                                              observation.isHistorical.value_or(false)),
            std::move(kept));
    }

    for (auto& message : placed) remaining.push_back(DevelopmentExchange({std::move(message)}));
    std::vector<DevelopmentMessage> result = base;
    for (const auto& exchange : remaining)
        result.insert(result.end(), exchange.messages.begin(), exchange.messages.end());
    TessalDevelopmentImageContext::validate(result);
    return remaining;
}

}  // namespace tessal::TessalDevelopmentToolImageContext
