#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "ModelDomain/Chat/TessalImageAttachment.h"
#include "ModelDomain/Development/DevelopmentToolCall.h"
#include "ModelDomain/Development/TessalModelContinuation.h"
#include "ModelDomain/Images/TessalDevelopmentImageObservation.h"
#include "Platform/Json.h"

namespace tessal {

// One message of the provider-neutral development transcript. Its JSON uses the
// snake_case wire keys; the request budgets measure messages by that encoding.
struct DevelopmentMessage {
    std::string role;
    std::string content;
    std::optional<std::vector<DevelopmentToolCall>> toolCalls;
    std::optional<std::string> toolName;
    std::optional<std::string> toolCallID;
    std::optional<TessalModelContinuation> continuation;
    std::optional<std::vector<TessalImageAttachment>> images;
    std::optional<TessalDevelopmentImageObservation> imageObservation;

    DevelopmentMessage() = default;
    DevelopmentMessage(std::string role, std::string content,
                       std::optional<std::vector<DevelopmentToolCall>> toolCalls = std::nullopt,
                       std::optional<std::string> toolName = std::nullopt,
                       std::optional<std::string> toolCallID = std::nullopt);

    // Role and content with images; an empty list is stored as absent.
    static DevelopmentMessage withImages(std::string role, std::string content,
                                         std::vector<TessalImageAttachment> images);
    // A user-role screenshot observation message with its explanatory text.
    static DevelopmentMessage observation(const TessalDevelopmentImageObservation& observation,
                                          std::vector<TessalImageAttachment> images);

    // Copies with one field replaced (absent or empty images are stored as absent).
    DevelopmentMessage replacingImages(std::optional<std::vector<TessalImageAttachment>> images) const;
    DevelopmentMessage replacingContinuation(std::optional<TessalModelContinuation> continuation) const;
    DevelopmentMessage discardingContinuation() const;

    bool operator==(const DevelopmentMessage&) const = default;
};

// {"role","content","tool_calls"?,"tool_name"?,"tool_call_id"?,"continuation"?,"images"?,
//  "image_observation"?}; a missing or null "content" reads as empty.
void to_json(Json& json, const DevelopmentMessage& message);
void from_json(const Json& json, DevelopmentMessage& message);

}  // namespace tessal
