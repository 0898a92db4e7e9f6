// Streamed chat of the OpenAI Responses client.

#include "ModelDomain/Basics/AgentEffort.h"
#include "ModelDomain/Chat/TessalChatInferenceRequest.h"
#include "Platform/Task.h"
#include "TessalModelData/Connections/ModelEndpoint.h"
#include "TessalModelData/Connections/ModelProviderTransport.h"
#include "TessalModelData/Responses/TessalOpenAIResponsesClient.h"
#include "TessalModelData/Responses/TessalOpenAIResponsesStream.h"
#include "TessalModelData/Responses/TessalOpenAIResponsesWire.h"

namespace tessal {

std::string TessalOpenAIResponsesClient::chat(const std::string& model, const std::vector<ChatMessage>& messages,
                                              const std::optional<std::string>& systemPrompt,
                                              const TessalTokenHandler& onToken) {
    // Wraps the arguments so that both overloads share one streaming path.
    return chat(TessalChatInferenceRequest(model, messages,
                                           TessalChatInferenceConfiguration(systemPrompt, AgentEffort::automatic)),
                onToken);
}

std::string TessalOpenAIResponsesClient::chat(const TessalChatInferenceRequest& chatRequest,
                                              const TessalTokenHandler& onToken) {
    const std::string& model = chatRequest.model;
    std::string body;
    // Everything in this block runs before the usage record exists, so a failure here is
    // normalized and thrown without a usage event from this method.
    try {
        ModelEndpoint::validateModelID(model);
        DevelopmentJSONArray input =
            TessalOpenAIResponsesWire::chatInput(chatRequest.messages, chatRequest.configuration.systemPrompt);
        for (const ChatMessage& message : chatRequest.messages) {
            // One message with images is enough: the check runs at most once, and a chat of plain
            // text skips it.
            if (message.images && !message.images->empty()) {
                validateImageSupport(model);
                break;
            }
        }
        TessalOpenAIResponsesOptions options;
        // A limit in the settings wins; otherwise the effort's development budget supplies the
        // output limit.
        options.generation.maximumOutputTokens = settings_.maxOutputTokens.value_or(
            std::int64_t{developmentBudget(chatRequest.configuration.effort).outputTokens});
        options.generation.stream = true;
        body = TessalOpenAIResponsesWire::request(model, input, settings_, options);
    } catch (...) {
        throwNormalizedProviderError(std::current_exception());
    }

    // Taken before the transfer, so the start time covers the wait for the server, and success and
    // failure report under the same id.
    const TessalOpenAIUsageRequest usage = usageRequest(model);
    TessalOpenAIResponsesStream stream;
    auto deliver = [&](std::string_view delta) {
        // An empty handler is allowed; the full text is still returned at the end.
        if (onToken) onToken(delta);
    };
    try {
        session_->stream(
            request(std::move(body)), [](const HttpResponseHead& head) { validate(head); },
            [&](std::string_view chunk) {
                task::checkCancellation();
                stream.consume(chunk, deliver);
                // Completed: the transfer stops here and nothing after it is read.
                return !stream.completed();
            });
        // Checked before finish, so a transfer cut short by cancellation is not treated as a
        // complete answer. The second check catches a cancellation during the last deltas.
        task::checkCancellation();
        stream.finish(deliver);
        task::checkCancellation();
    } catch (...) {
        std::exception_ptr error = std::current_exception();
        // A 401 reports nothing. A 500 or a cancellation in mid-stream does report, with whatever
        // response object the stream holds by then, possibly none.
        if (!isRejectedRequest(error)) reportUsage(usage, stream.response());
        throwNormalizedProviderError(error);
    }
    // Placed outside the try block, so an exception from the usage handler cannot enter the catch
    // above and report the same request twice.
    reportUsage(usage, stream.response());
    return stream.takeText();
}

}  // namespace tessal
