#pragma once

// The last, text-only request of a run that stopped making progress: every earlier step
// of the transcript becomes quoted evidence, no tool can be called, and an answer that
// still tries to call tools is discarded.

#include <optional>
#include <string>
#include <vector>

#include "ModelDomain/Basics/AgentEffort.h"
#include "ModelDomain/Chat/TessalChatInferenceRequest.h"
#include "ModelDomain/Development/DevelopmentMessage.h"
#include "ModelDomain/Development/TessalDevelopmentMessageBudget.h"
#include "ModelDomain/Providers/ModelProvider.h"

namespace tessal::TessalDevelopmentStagnationSummary {

// The findings request. Throws the image check's TessalImageAttachmentError, or
// DevelopmentAgentError::contextBudget when the transcript or the request built from it
// is over the budget's maximumBytes.
TessalChatInferenceRequest chatRequest(const std::string& model, const std::vector<DevelopmentMessage>& messages,
                                       AgentEffort effort, const TessalDevelopmentMessageBudget& messageBudget);

// Runs the request and gives its trimmed answer, or nothing when the answer is empty or
// holds tool-call markup, a tool, function or think tag, or a quoted "tool_calls" key.
// Throws CancellationError before or after the call, and the provider's errors.
std::optional<std::string> summarize(ModelProvider& provider, const TessalChatInferenceRequest& request);

}  // namespace tessal::TessalDevelopmentStagnationSummary
