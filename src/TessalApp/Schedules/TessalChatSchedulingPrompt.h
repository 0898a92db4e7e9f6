#pragma once

// What scheduling a chat starts from: the chat and a ready task definition, and the
// prompt made from the chat's latest run of user messages (its request, then what the
// user added to it). Pure; the schedules' model checks the rest.

#include <optional>
#include <string>
#include <vector>

#include "ModelDomain/Chat/ChatMessage.h"
#include "Platform/Uuid.h"
#include "TessalCore/Schedules/TessalScheduledTask.h"

namespace tessal {

struct TessalChatSchedulingTemplate {
    Uuid conversationID;
    TessalScheduledTaskDefinition definition;
};

namespace TessalChatSchedulingPrompt {
// The request that opened the latest run, followed by the user's additions, one blank
// line apart; a continuation request restates the goal it continues. None when the chat
// has no such request.
std::optional<std::string> prompt(const std::vector<ChatMessage>& messages);
// Whether `prompt(messages)` has one, read from the latest run's opening request alone
// (a continuation's history aside), so that the chat's replies cost nothing.
bool hasPrompt(const std::vector<ChatMessage>& messages);
}  // namespace TessalChatSchedulingPrompt

}  // namespace tessal
