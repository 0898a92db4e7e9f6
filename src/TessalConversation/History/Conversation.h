#pragma once

// One saved chat: identity, title, time of last change, transcript and the settings
// that travel with it, as conversations.json holds it.

#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "ModelDomain/Chat/ChatMessage.h"
#include "Platform/Date.h"
#include "Platform/Json.h"
#include "Platform/Uuid.h"
#include "TessalConversation/History/TessalQueuedMessage.h"
#include "TessalCore/Conversation/TessalConversationCompaction.h"

namespace tessal {

// An absent optional and an empty one are different states, and both survive a save
// and a load.
struct Conversation {
    Uuid id;
    std::string title;
    Date updatedAt;
    std::vector<ChatMessage> messages;
    std::optional<std::string> workspacePath;
    std::optional<std::string> projectPath;
    // Keyed by the upper-case UUID text of a user message.
    std::optional<std::map<std::string, std::string>> contextByMessageID;
    std::optional<std::string> mode;
    std::optional<std::vector<TessalQueuedMessage>> queuedMessages;
    std::optional<TessalConversationCompaction> compaction;
    std::optional<bool> isUnread;

    bool operator==(const Conversation&) const = default;
};

// Dates as seconds since 2001, UUIDs upper case; absent fields are left out, never
// null, and members the record does not know are dropped.
void to_json(Json& json, const Conversation& conversation);
void from_json(const Json& json, Conversation& conversation);

}  // namespace tessal
