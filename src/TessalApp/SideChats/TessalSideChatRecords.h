#pragma once

// What passes between a side chat's session and the application model: the fixed
// configuration of its answers, the read-only context it was opened with, the identity of
// one answer and the recorded turn. Plain values.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ModelDomain/Basics/AgentEffort.h"
#include "ModelDomain/Chat/ChatMessage.h"
#include "Platform/Uuid.h"
#include "TessalApp/Basics/TessalAppText.h"

namespace tessal {

class ModelProvider;

struct TessalSideChatConnection {
    std::optional<Uuid> id;
    // Made when shown: the built-in engine's name follows the interface language.
    TessalShownText name;
};

// Kept for the side chat's whole life, also after its connection is removed: a later
// turn then fails with the provider's own error.
struct TessalSideChatConfiguration {
    std::shared_ptr<ModelProvider> provider;
    std::string model;
    TessalSideChatConnection connection;
    AgentEffort effort = AgentEffort::automatic;
};

struct TessalSideChatContext {
    Uuid conversationID;  // the side chat's own conversation
    std::string sourceTitle;
    std::string snapshot;
};

struct TessalSideChatResponse {
    Uuid generationID;
    Uuid conversationID;
    Uuid messageID;

    bool operator==(const TessalSideChatResponse&) const = default;
};

struct TessalSideChatTurn {
    TessalSideChatResponse response;
    std::vector<ChatMessage> messages;
};

}  // namespace tessal
