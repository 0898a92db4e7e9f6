/*
 * Builds tool calls from JSON text and reads tool replies back out of recorded requests, so a test
 * can script a call and then check its answer.
 */
#include "TessalCore/Agent/AgentTestSupport.h"

#include "Platform/Json.h"
#include "Platform/JsonCoding.h"

namespace tessal::test {

DevelopmentToolCall modelCall(std::string name, const std::string& argumentsJson, std::string id) {
    return DevelopmentToolCall(std::move(name), json::decode<DevelopmentJSONObject>(json::parse(argumentsJson)),
                               std::move(id));
}

std::string toolReplyIn(const TessalDevelopmentInferenceRequest& request, const std::string& id) {
    for (const auto& message : request.messages) {
        if (message.role == "tool" && message.toolCallID == id) return message.content;
    }
    // A tool message with empty content gives the same result as no match.
    return {};
}

std::string replyOutput(const std::string& reply) { return json::requiredString(json::parse(reply), "output"); }

}  // namespace tessal::test
