/*
 * Prepares a local request in two separate steps: one puts the tool-call format instruction into
 * the messages, the other turns their estimated size into a context and an output size. The
 * estimate counts just the messages it is given, so the instruction is charged only when it is
 * added before sizing. Nothing is kept between calls.
 */
#include "TessalModelData/Ollama/OllamaDevelopmentSizing.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "ModelDomain/Chat/TessalImageAttachment.h"
#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Development/TessalDevelopmentImageContext.h"
#include "ModelDomain/Development/TessalDevelopmentRequestBudget.h"
#include "TessalModelData/DevelopmentRequests/DevelopmentToolMarkup.h"

namespace tessal {
namespace {

constexpr std::string_view kToolProtocolInstruction =
    "\nNative tool formatting: follow the exact function-call format in the Tools section, including the required "
    "outer <tool_call> and </tool_call> delimiters around each <function=...> block. A bare function block is "
    "ordinary text and will NOT execute. Do not omit the outer delimiters. Only Ollama API tool_calls are executable.";

constexpr long long kQuickContextTokens = 16384;
constexpr long long kSmallestSizedOutput = 512;

}  // namespace

std::vector<DevelopmentMessage> developmentMessagesWithToolProtocol(const std::vector<DevelopmentMessage>& messages,
                                                                    std::string_view model) {
    if (!developmentUsesFunctionXMLGrammar(model)) return messages;
    std::vector<DevelopmentMessage> result = messages;
    auto system = std::find_if(result.begin(), result.end(),
                               [](const DevelopmentMessage& message) { return message.role == "system"; });
    if (system == result.end()) {
        result.insert(result.begin(), DevelopmentMessage("system", std::string(kToolProtocolInstruction)));
        return result;
    }
    // The whole text is its own marker: a message holding it word for word is left alone, so after
    // a change of wording an older copy no longer counts.
    if (system->content.find(kToolProtocolInstruction) != std::string::npos) return result;
    *system = DevelopmentMessage(system->role, system->content + std::string(kToolProtocolInstruction),
                                 system->toolCalls, system->toolName, system->toolCallID);
    return result;
}

// Text and tool schemas are rounded up separately, so 5 bytes of messages and 3 of tools charge 3
// + 2 = 5 tokens. An image costs a flat amount, whatever its data size.
long long developmentPromptTokens(const std::vector<DevelopmentMessage>& messages, const Json& toolsJson) {
    return ollamaTokensForBytes(static_cast<long long>(TessalDevelopmentImageContext::textMessageBytes(messages))) +
           static_cast<long long>(TessalImageAttachment::estimatedContextTokens *
                                  TessalDevelopmentImageContext::imageCount(messages)) +
           ollamaTokensForBytes(static_cast<long long>(json::compactByteCount(toolsJson)));
}

long long developmentDefaultOutputTokens(AgentEffort effort) { return developmentBudget(effort).outputTokens; }

DevelopmentStepRequest::Options developmentRequestOptions(const std::vector<DevelopmentMessage>& messages,
                                                          const std::vector<DevelopmentToolDefinition>& tools,
                                                          AgentEffort effort,
                                                          const TessalOllamaDevelopmentTokenLimits& limits) {
    long long estimate = developmentPromptTokens(messages, developmentToolsJson(tools)) +
                         TessalDevelopmentRequestBudget::requestOverheadTokens;
    long long outputMaximum = limits.outputTokens.value_or(developmentDefaultOutputTokens(effort));
    long long context =
        std::min(limits.contextTokens.value_or(kOllamaUnsetContextTokens), limits.requestedContextTokens);
    // The smaller context needs room for the estimate and the full output maximum: 9000 + 4096 =
    // 13096 fits and gives 16384, while 13000 + 4096 = 17096 keeps the larger one. A context set
    // by the limits is never lowered here.
    if (effort == AgentEffort::quick && !limits.contextTokens && estimate + outputMaximum <= kQuickContextTokens) {
        context = std::min(context, kQuickContextTokens);
    }
    // Output gets what the prompt leaves, up to its maximum: with a context of 32768 and a maximum
    // of 4096, an estimate of 30000 leaves 2768. At 32500 only 268 remain and the call throws, as
    // it does when the estimate exceeds the context and the difference is negative.
    long long output = std::min(context - estimate, outputMaximum);
    if (output < kSmallestSizedOutput) throw DevelopmentAgentError::contextBudget();
    DevelopmentStepRequest::Options options;
    options.numCtx = context;
    options.numPredict = output;
    options.temperature = 0.1;
    return options;
}

}  // namespace tessal
