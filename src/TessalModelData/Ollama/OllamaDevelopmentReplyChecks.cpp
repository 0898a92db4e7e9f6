#include "TessalModelData/Ollama/OllamaDevelopmentReplyChecks.h"

#include <string>
#include <string_view>

#include "ModelDomain/Development/TessalDevelopmentRequestBudget.h"
#include "Platform/Text.h"

namespace tessal {
namespace {

constexpr std::string_view kReplyRepairInstruction =
    "The previous model response did not provide a complete usable answer or native tool call. No tool call from that "
    "response was executed. Continue the SAME original task using the same selected model and request limits. "
    "Preserve all original scope, user guidance, Plan-mode restrictions and command approval requirements. Completed "
    "tool exchanges and saved checkpoints are reference evidence; do not repeat recorded actions. Re-read current "
    "files before editing. Produce either a concise complete answer or valid native tool_calls using this model's "
    "runtime tool protocol. Printed commands or tool markup are not executable actions. Private thinking is not a "
    "final answer. If you cannot finish within the available budget, report the unfinished work honestly.";

}  // namespace

std::optional<TessalOllamaDevelopmentReplyIssue> developmentReplyIssue(const DevelopmentStepResponse& reply) {
    if (reply.done != true || !reply.message || reply.message->role != "assistant") return std::nullopt;
    if (reply.message->toolCalls && !reply.message->toolCalls->empty()) return std::nullopt;
    bool blank = text::trimmed(reply.message->content).empty();
    if (reply.doneReason == "length") {
        return blank ? TessalOllamaDevelopmentReplyIssue::outputLimitBeforeResponse
                     : TessalOllamaDevelopmentReplyIssue::outputLimitBeforeAnswer;
    }
    if (!blank) return std::nullopt;
    if (!reply.doneReason || *reply.doneReason == "stop") return TessalOllamaDevelopmentReplyIssue::emptyCompletion;
    return TessalOllamaDevelopmentReplyIssue::unexpectedEmptyCompletion;
}

std::vector<DevelopmentMessage> developmentReplyRepairMessages(const std::vector<DevelopmentMessage>& sent) {
    std::vector<DevelopmentMessage> result;
    result.emplace_back("system", std::string(kReplyRepairInstruction));
    for (auto& message : TessalDevelopmentRequestBudget::compactingCompletedExchanges(sent)) {
        result.push_back(std::move(message));
    }
    return result;
}

}  // namespace tessal
