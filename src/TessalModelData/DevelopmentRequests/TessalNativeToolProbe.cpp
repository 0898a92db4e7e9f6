/*
 * Supplies the tool, the prompt and the test for checking native tool calls; the same nonce must
 * go to instruction and passes.
 */
#include "TessalModelData/DevelopmentRequests/TessalNativeToolProbe.h"

#include "ModelDomain/Development/DevelopmentMessage.h"
#include "ModelDomain/Development/DevelopmentToolDefinition.h"
#include "Platform/Immortal.h"

namespace tessal::native_tool_probe {

// Built on the first call and shared by later ones.
const DevelopmentToolDefinition& tool() {
    static const auto& definition = immortal<DevelopmentToolDefinition>(DevelopmentToolDefinition::make(
        std::string(toolName),
        "Verify native tool transport. This is a data-only capability check; no action will execute.",
        {{"nonce", {"string", "Copy the supplied nonce exactly."}}}, {"nonce"}));
    return definition;
}

std::string instruction(const std::string& nonce) {
    return "Call " + std::string(toolName) + " with nonce " + nonce + ". This is a capability check only.";
}

bool passes(const DevelopmentMessage& reply, const std::string& nonce) {
    // The count is tested before front() is used. Arguments are compared as a whole, so an extra
    // argument or an altered nonce fails.
    return reply.toolCalls && reply.toolCalls->size() == 1 && reply.toolCalls->front().name() == toolName &&
           reply.toolCalls->front().arguments() == DevelopmentJSONObject{{"nonce", DevelopmentJSONValue(nonce)}};
}

}  // namespace tessal::native_tool_probe
