#include "TessalModelData/Ollama/TessalOllamaReplyDiagnostic.h"

namespace tessal {
namespace {

std::string countText(const std::optional<long long>& count) {
    return count ? std::to_string(*count) : std::string("unknown");
}

}  // namespace

std::string_view toRaw(TessalOllamaDevelopmentReplyIssue issue) {
    switch (issue) {
        case TessalOllamaDevelopmentReplyIssue::emptyCompletion: return "emptyCompletion";
        case TessalOllamaDevelopmentReplyIssue::unexpectedEmptyCompletion: return "unexpectedEmptyCompletion";
        case TessalOllamaDevelopmentReplyIssue::outputLimitBeforeResponse: return "outputLimitBeforeResponse";
        case TessalOllamaDevelopmentReplyIssue::outputLimitBeforeAnswer: return "outputLimitBeforeAnswer";
    }
    return "emptyCompletion";
}

std::string TessalOllamaReplyDiagnostic::summary() const {
    std::string text = "issue=";
    text += toRaw(issue);
    text += ", adapter_attempt=" + std::to_string(attempt);
    text += ", done_reason=" + response.finishReason;
    text += ", context_tokens=" + std::to_string(request.contextTokens);
    text += ", output_limit=" + std::to_string(request.outputTokens);
    text += ", message_bytes=" + std::to_string(request.messageBytes);
    text += ", schema_bytes=" + std::to_string(request.schemaBytes);
    text += ", generated_tokens=" + countText(response.generatedTokens);
    text += ", prompt_tokens=" + countText(response.promptTokens);
    return text;
}

}  // namespace tessal
