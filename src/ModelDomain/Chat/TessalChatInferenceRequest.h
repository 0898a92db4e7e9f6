#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ModelDomain/Chat/ChatMessage.h"
#include "ModelDomain/Chat/TessalChatInferenceConfiguration.h"

namespace tessal {

// One chat request: the model, the conversation to answer (oldest first), prompt and effort.
struct TessalChatInferenceRequest {
    std::string model;
    std::vector<ChatMessage> messages;
    TessalChatInferenceConfiguration configuration;

    TessalChatInferenceRequest(std::string model, std::vector<ChatMessage> messages,
                               TessalChatInferenceConfiguration configuration)
        : model(std::move(model)), messages(std::move(messages)), configuration(std::move(configuration)) {}
};

}  // namespace tessal
