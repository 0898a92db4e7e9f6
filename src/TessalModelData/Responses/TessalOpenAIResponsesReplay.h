#pragma once

// Turns a development transcript back into Responses input: checks that its tool
// exchanges are well formed and replays the kept output items of this client's own
// earlier answers where they belong to the same model and still match their message.

#include <optional>
#include <string>
#include <vector>

#include "ModelDomain/Development/DevelopmentJSONValue.h"
#include "ModelDomain/Development/DevelopmentMessage.h"
#include "ModelDomain/Development/DevelopmentToolCall.h"

namespace tessal {

struct TessalOpenAIResponsesReplay {
    // The transcript with every assistant continuation of another source or model
    // removed, so that such turns continue here as plain text and calls. Never fails.
    static std::vector<DevelopmentMessage> scopedMessages(const std::vector<DevelopmentMessage>& messages,
                                                          const std::string& model);
    // The input items of the transcript. Throws the image validation failure, and
    // invalidResponse (invalid native tool exchange) for a broken exchange or kept items
    // that no longer match their message.
    static DevelopmentJSONArray input(const std::vector<DevelopmentMessage>& messages, const std::string& model);
    // The kept items of an assistant message of this source and model; none otherwise.
    static std::optional<DevelopmentJSONArray> continuedItems(const DevelopmentMessage& message,
                                                              const std::string& model);
    // {"type":"function_call","call_id","name","arguments": the arguments as JSON text}.
    static DevelopmentJSONValue functionItem(const DevelopmentToolCall& call);
};

}  // namespace tessal
