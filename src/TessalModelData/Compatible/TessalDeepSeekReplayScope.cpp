/*
 * Ties saved DeepSeek reasoning to the connection, endpoint and model it came from, and hands it
 * back only under that same combination. retaining packs content, calls and reasoning into a
 * message's continuation, scoped strips continuations of other scopes, and reasoning unpacks a
 * matching one after comparing it with the message.
 */
#include "TessalModelData/Compatible/TessalDeepSeekReplayScope.h"

#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/Immortal.h"
#include "Platform/JsonCoding.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/Catalog/TessalDeepSeekRoute.h"
#include "TessalModelData/Compatible/TessalDeepSeekReplayState.h"
#include "TessalModelData/Connections/ModelEndpoint.h"

namespace tessal {
namespace {

[[noreturn]] void invalidExchange() {
    throw ModelProviderError::invalidResponse(TessalModelDataText::deepSeekInvalidToolExchange());
}

// Treats absent calls as an empty list, so a state saved without calls still matches a message
// holding an empty vector. The static vector keeps the returned reference valid.
const std::vector<DevelopmentToolCall>& callsOf(const std::optional<std::vector<DevelopmentToolCall>>& calls) {
    static const auto& none = immortal<std::vector<DevelopmentToolCall>>();
    return calls ? *calls : none;
}

}  // namespace

std::optional<TessalDeepSeekReplayScope> TessalDeepSeekReplayScope::make(const ModelConnectionProfile& connection,
                                                                         const std::string& model) {
    if (!TessalDeepSeekRoute::matches(connection)) return std::nullopt;
    std::string endpoint;
    try {
        endpoint = ModelEndpoint::validated(connection.endpoint, connection.kind);
    } catch (const ModelProviderError&) {
        return std::nullopt;
    }
    // The model is left out of this string because belongs compares it separately. Changing the
    // format makes continuations saved earlier fail that comparison.
    return TessalDeepSeekReplayScope("deepseek.chat.v1:" + connection.id.text() + ":" + endpoint, model);
}

std::vector<DevelopmentMessage> TessalDeepSeekReplayScope::scoped(
    const std::vector<DevelopmentMessage>& messages) const {
    std::vector<DevelopmentMessage> result;
    result.reserve(messages.size());
    for (const DevelopmentMessage& message : messages) {
        bool keep = message.role == "assistant" && message.continuation && belongs(*message.continuation);
        result.push_back(keep ? message : message.discardingContinuation());
    }
    return result;
}

std::optional<std::string> TessalDeepSeekReplayScope::reasoning(const DevelopmentMessage& message) const {
    if (message.role != "assistant") return std::nullopt;
    if (!message.continuation || !belongs(*message.continuation)) return std::string();
    const std::string& bytes = message.continuation->state;
    // Checked before parsing, so oversized text never reaches the parser.
    if (bytes.size() > TessalDeepSeekReplayState::maximumEncodedBytes) invalidExchange();
    TessalDeepSeekReplayState state;
    try {
        state = json::parse(bytes).get<TessalDeepSeekReplayState>();
    } catch (const ModelProviderError&) {
        // Must stay ahead of the general handler, so a provider error keeps its own reason.
        throw;
    } catch (const std::exception&) {
        invalidExchange();
    }
    // Reasoning goes back only with the exact reply it was saved for: saved content "a" against
    // message content "b" throws.
    if (state.content != message.content || !(callsOf(state.calls) == callsOf(message.toolCalls)) || message.toolName ||
        message.toolCallID) {
        invalidExchange();
    }
    return state.reasoning;
}

DevelopmentMessage TessalDeepSeekReplayScope::retaining(const DevelopmentMessage& message,
                                                        const std::optional<std::string>& reasoning) const {
    // Only absent reasoning skips the save; an empty string is still stored as a state.
    if (!reasoning) return message;
    TessalDeepSeekReplayState state{message.content, message.toolCalls, *reasoning};
    std::string encoded = json::writeCompact(Json(state));
    // The same limit as in reasoning, so a state written here passes the size check when read.
    if (encoded.size() > TessalDeepSeekReplayState::maximumEncodedBytes) invalidExchange();
    return message.replacingContinuation(TessalModelContinuation(source_, model_, std::move(encoded)));
}

}  // namespace tessal
