// The streamed chat of OpenAICompatibleClient, and the usage report every metered call
// makes.

#include <nlohmann/json.hpp>

#include "ModelDomain/Chat/TessalChatInferenceRequest.h"
#include "ModelDomain/Chat/TessalImageAttachment.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/Compatible/OpenAICompatibleClient.h"
#include "TessalModelData/Compatible/OpenAICompatibleUsageCall.h"
#include "TessalModelData/Compatible/TessalCompatibleStreamReader.h"
#include "TessalModelData/Compatible/TessalOpenAIUsageDecoding.h"
#include "TessalModelData/Connections/ModelEndpoint.h"
#include "TessalModelData/Connections/ModelProviderTransport.h"

namespace tessal {

// Runs a chat answer as a stream and settles its usage report. The chat overloads check and
// convert the conversation, size the output limit and pass one finished body to streamAnswer,
// which feeds the response to a stream reader that calls the token handler as text arrives. One
// UsageCall travels through the whole operation, repeat included, so its delivered flag keeps the
// handler to a single event. The completion-token-limit switch is client state: once a server asks
// for it, later requests are built with it from the start.
std::string OpenAICompatibleClient::chat(const std::string& model, const std::vector<ChatMessage>& messages,
                                         const std::optional<std::string>& systemPrompt,
                                         const TessalTokenHandler& onToken) {
    return chat(TessalChatInferenceRequest(model, messages,
                                           TessalChatInferenceConfiguration(systemPrompt, AgentEffort::automatic)),
                onToken);
}

std::string OpenAICompatibleClient::chat(const TessalChatInferenceRequest& request, const TessalTokenHandler& onToken) {
    ModelEndpoint::validateModelID(request.model);
    TessalImageAttachment::validate(request.messages);
    bool hasImages = false;
    for (const auto& message : request.messages) {
        if (message.role != "user" && message.role != "assistant" && message.role != "system") {
            throw ModelProviderError::invalidResponse(TessalModelDataText::unsupportedMessageRole());
        }
        if (message.images && !message.images->empty()) hasImages = true;
    }
    if (hasImages) validateImageSupport(request.model);

    std::vector<TessalCompatibleMessage> messages;
    const auto& systemPrompt = request.configuration.systemPrompt;
    // Trimming only decides whether a prompt exists; the text is sent with its own spacing. A
    // prompt of blanks adds no system message.
    if (systemPrompt && !text::trimmed(*systemPrompt).empty()) {
        TessalCompatibleMessage system;
        system.role = "system";
        system.content = *systemPrompt;
        messages.push_back(std::move(system));
    }
    for (const auto& message : request.messages) {
        TessalCompatibleMessage wire;
        wire.role = message.role;
        wire.content = message.content;
        // An empty image list is left unset, so it counts as no images here just as it does in the
        // check above.
        if (message.images && !message.images->empty()) wire.images = message.images;
        messages.push_back(std::move(wire));
    }

    auto budget =
        requestedBudget(TessalDeepSeekModelBudget::published(connection_, request.model), request.configuration.effort);
    TessalCompatibleChatRequest body;
    body.model = request.model;
    // Must run before the messages are moved into the body, since the budget is worked out from
    // them. The minimum is 1 here, where a development step asks for 512.
    body.maxTokens = outputBudget(messages, {}, budget, 1);
    body.messages = std::move(messages);
    body.stream = true;
    body.temperature = settings().temperature;
    body.topP = settings().topP;
    UsageCall usage(request.model);
    body = configured(std::move(body), request.configuration.effort, false);
    return streamAnswer(body, usage, onToken);
}

void OpenAICompatibleClient::deliverUsage(UsageCall& usage, TessalOpenAIUsageObservation observation) {
    if (!usageHandler_ || usage.delivered) return;
    // Set before the handler runs: if the handler throws, the catch block in streamAnswer comes
    // back here and must not call it a second time.
    usage.delivered = true;
    usageHandler_(
        TessalOpenAIUsageEvent{connection_.id, usage.request.id, usage.request.startedAt, std::move(observation)});
}

std::string OpenAICompatibleClient::streamAnswer(const TessalCompatibleChatRequest& body, UsageCall& usage,
                                                 const TessalTokenHandler& onToken) {
    // Built outside the try block, so a request that can't be built leaves without a usage event.
    HttpRequest http = request("chat/completions", body);
    TessalResponseSpeed speed = settings().responseSpeed.value_or(TessalResponseSpeed::standard);
    std::unique_ptr<TessalCompatibleStreamReader> reader;
    // Holds the reader by reference, so it describes the attempt that is current when it is
    // called.
    auto observation = [&] {
        return TessalOpenAIUsageDecoding::observation(reader ? reader->lastEvent() : std::nullopt, body.model, true,
                                                      speed);
    };
    try {
        // At most two passes, because testsErrorBody needs a first attempt. Each pass gets a new
        // reader, so nothing carries over from the rejected one.
        for (bool retried = false;; retried = true) {
            reader = std::make_unique<TessalCompatibleStreamReader>(static_cast<bool>(usageHandler_), onToken);
            int status = 0;
            bool testsErrorBody = false;
            std::string errorBody;
            std::exception_ptr failure;
            // A transfer that fails, even after the status, is never the end of the body: its
            // error reaches the caller as a failed connection.
            session_->stream(
                http,
                [&](const HttpResponseHead& head) {
                    status = head.status;
                    testsErrorBody = (status == 400 || status == 422) && !retried && !usesCompletionTokenLimit();
                },
                [&](std::string_view chunk) {
                    if (status < 200 || status > 299) {
                        if (!testsErrorBody) return false;
                        // Clamps the copy to the room left. With 16,000 bytes held and a chunk of
                        // 1,000, 384 are added, the total reaches 16,384 and the transfer is
                        // stopped.
                        errorBody.append(chunk.substr(0, maximumErrorBodyBytes - errorBody.size()));
                        return errorBody.size() < maximumErrorBodyBytes;
                    }
                    try {
                        return reader->feed(chunk);
                    } catch (...) {
                        // An error from the reader or the token handler is kept until the transfer
                        // has returned, then rethrown ahead of the status checks.
                        failure = std::current_exception();
                        return false;
                    }
                });
            if (failure) std::rethrow_exception(failure);
            if (status < 200 || status > 299) {
                if (testsErrorBody && requestsCompletionTokenLimit(errorBody)) {
                    switchToCompletionTokenLimit();
                    // The body is unchanged, but the request was encoded under the old switch and
                    // has to be built again.
                    http = request("chat/completions", body);
                    continue;
                }
                throw ModelProviderError::http(status);
            }
            reader->finish();
            // Reported before the checks below, so a cancelled, failed or cut-off answer still has
            // its usage counted; the catch block then finds it delivered.
            deliverUsage(usage, observation());
            task::checkCancellation();
            if (reader->pendingError()) throw *reader->pendingError();
            // Text alone does not prove a complete answer. A stream that ends with neither a done
            // mark nor a stop is an error, even after tokens were handed out.
            if (!reader->done() && !reader->stopped()) {
                throw ModelProviderError::invalidResponse(TessalModelDataText::responseEndedEarly());
            }
            if (text::isWhitespaceOrEmpty(reader->answer())) {
                throw ModelProviderError::invalidResponse(TessalModelDataText::serverNoAnswer());
            }
            return reader->takeAnswer();
        }
    } catch (...) {
        std::exception_ptr error = normalizedProviderError(std::current_exception());
        // A 429 means the request was not run, so nothing is reported. A 503 or a lost connection
        // may have used tokens, so whatever the reader last saw is reported.
        if (!isRejectedUsageRequest(error)) deliverUsage(usage, observation());
        std::rethrow_exception(error);
    }
}

}  // namespace tessal
