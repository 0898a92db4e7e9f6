#pragma once

#include <array>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ModelDomain/Chat/ResponseActivity.h"
#include "ModelDomain/Chat/TessalImageAttachment.h"
#include "Platform/Json.h"
#include "Platform/Uuid.h"

namespace tessal {

// The two roles the system gives to messages; messages keep the raw text.
enum class TessalChatMessageRole { user, assistant };

inline constexpr std::array<TessalChatMessageRole, 2> allTessalChatMessageRoles{TessalChatMessageRole::user,
                                                                                TessalChatMessageRole::assistant};

std::string_view toRaw(TessalChatMessageRole role);
// Exact and case-sensitive: "user" or "assistant".
std::optional<TessalChatMessageRole> tessalChatMessageRoleFromRaw(std::string_view rawValue);

// One message of a chat conversation as it is kept, shown and sent. `id` and `role`
// are fixed at creation by convention; every other field may be replaced.
struct ChatMessage {
    Uuid id;
    std::string role;
    std::string content;
    std::optional<ResponseActivity> activity;
    std::optional<std::vector<std::string>> suggestedQuestions;
    std::optional<std::vector<TessalImageAttachment>> images;
    std::optional<std::string> developmentTaskFilename;
    std::optional<std::vector<TessalImageAttachment>> capturedImages;
    std::optional<Uuid> parentResponseID;

    ChatMessage() = default;
    ChatMessage(Uuid id, TessalChatMessageRole role, std::string content,
                std::optional<ResponseActivity> activity = std::nullopt);
    ChatMessage(Uuid id, std::string role, std::string content, std::optional<ResponseActivity> activity = std::nullopt,
                std::optional<std::vector<std::string>> suggestedQuestions = std::nullopt);

    // A new message with a random id and no activity; the image list is kept only when
    // it holds at least one image.
    static ChatMessage make(TessalChatMessageRole role, std::string content,
                            std::vector<TessalImageAttachment> images = {});
    static ChatMessage make(std::string role, std::string content, std::vector<TessalImageAttachment> images = {});

    // `user` for "user", `assistant` for "assistant", none otherwise.
    std::optional<TessalChatMessageRole> conversationRole() const;

    bool operator==(const ChatMessage&) const = default;
};

// The dates of the activity log as `dates` says; without it, as the conversation history
// keeps them (seconds since 2001).
void to_json(Json& json, const ChatMessage& message, JsonDateCoding dates);
void from_json(const Json& json, ChatMessage& message, JsonDateCoding dates);
void to_json(Json& json, const ChatMessage& message);
void from_json(const Json& json, ChatMessage& message);

}  // namespace tessal
