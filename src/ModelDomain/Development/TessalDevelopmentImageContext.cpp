#include "ModelDomain/Development/TessalDevelopmentImageContext.h"

#include <nlohmann/json.hpp>

#include "ModelDomain/Chat/ChatMessage.h"

namespace tessal::TessalDevelopmentImageContext {

void validate(const std::vector<DevelopmentMessage>& messages) {
    // The rules read only the roles and images of the messages that carry images, so
    // the others, and every text, are left out rather than copied on every round.
    std::vector<ChatMessage> chat;
    for (const auto& message : messages) {
        if (!message.images || message.images->empty()) continue;
        chat.push_back(ChatMessage::make(message.role, std::string(), *message.images));
    }
    TessalImageAttachment::validate(chat);
}

namespace {

DevelopmentMessage withoutImages(const DevelopmentMessage& message) {
    DevelopmentMessage copy(message.role, message.content, message.toolCalls, message.toolName, message.toolCallID);
    copy.continuation = message.continuation;
    return copy;
}

}  // namespace

std::vector<DevelopmentMessage> messagesWithoutImages(const std::vector<DevelopmentMessage>& messages) {
    std::vector<DevelopmentMessage> result;
    result.reserve(messages.size());
    for (const auto& message : messages) result.push_back(withoutImages(message));
    return result;
}

std::size_t textMessageBytes(const std::vector<DevelopmentMessage>& messages) {
    Json array = Json::array();
    for (const auto& message : messagesWithoutImages(messages)) array.push_back(Json(message));
    return json::compactByteCount(array);
}

std::size_t textMessageBytes(const DevelopmentMessage& message) {
    return json::compactByteCount(Json(withoutImages(message)));
}

std::size_t imageCount(const std::vector<DevelopmentMessage>& messages) {
    std::size_t count = 0;
    for (const auto& message : messages) {
        if (message.images) count += message.images->size();
    }
    return count;
}

std::size_t estimatedMessageBytes(const std::vector<DevelopmentMessage>& messages) {
    return textMessageBytes(messages) + TessalImageAttachment::estimatedContextTokens * imageCount(messages);
}

std::string imageDescription(const std::vector<TessalImageAttachment>& images) {
    if (images.empty()) return {};
    std::string text = "\n\nAttached visual references (ordered as supplied):";
    for (std::size_t i = 0; i < images.size(); ++i) {
        text += "\nImage " + std::to_string(i + 1) + ": " + images[i].name;
    }
    return text;
}

}  // namespace tessal::TessalDevelopmentImageContext
