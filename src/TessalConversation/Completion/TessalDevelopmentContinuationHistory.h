#pragma once

// Whether a prompt asks to continue an earlier agent task of the same chat, and if so
// the goal that started it, the responses that worked on it and the guidance since.

#include <optional>
#include <string_view>
#include <vector>

#include "ModelDomain/Chat/ChatMessage.h"
#include "TessalCore/TaskState/TessalDevelopmentContinuationContext.h"

namespace tessal::TessalDevelopmentContinuationHistory {

// `messages` end with the new user message; none when the prompt is not a
// continuation request or no earlier task with a response is found.
std::optional<TessalDevelopmentContinuationContext> context(std::string_view prompt,
                                                            const std::vector<ChatMessage>& messages);

}  // namespace tessal::TessalDevelopmentContinuationHistory
