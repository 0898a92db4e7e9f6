// The streamed chat of OllamaClient.

#include <algorithm>
#include <exception>
#include <nlohmann/json.hpp>

#include "ModelDomain/Basics/AgentEffort.h"
#include "ModelDomain/Chat/ChatMessage.h"
#include "ModelDomain/Chat/TessalChatInferenceRequest.h"
#include "ModelDomain/Chat/TessalImageAttachment.h"
#include "ModelDomain/Providers/LocalAIError.h"
#include "ModelDomain/Providers/ModelCatalog.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/ImageText/TessalImageTextPreparation.h"
#include "TessalModelData/Ollama/OllamaClient.h"
#include "TessalModelData/Ollama/OllamaStreamEvents.h"
#include "TessalModelData/Ollama/TessalOllamaChatRequest.h"

namespace tessal {
namespace {

// Upper bound for the fallback context that chat hands to requestedContext; a catalog
// recommendation can lower it but not raise it.
constexpr int kLargestFallbackContext = 32768;
// Added to the prompt estimate on top of the message bytes and the images, so the room left for
// the answer shrinks by the same amount.
constexpr int kEstimateAllowance = 2048;
// An answer needs at least this much room unless the output limit itself is smaller: with a limit
// of 200 the check in chat asks for 200 tokens, with a limit of 4000 it asks for 512.
constexpr int kSmallestOutput = 512;
constexpr double kDefaultTemperature = 0.3;

bool hasImages(const std::vector<ChatMessage>& messages) {
    return std::any_of(messages.begin(), messages.end(),
                       [](const ChatMessage& message) { return message.images && !message.images->empty(); });
}

// Puts a tag on both sides of a comparison, so "mymodel" and "mymodel:latest" match while
// "mymodel:7b" stays a different model.
std::string modelWithDefaultTag(std::string_view name) {
    std::string result(name);
    if (result.find(':') == std::string::npos) result += ":latest";
    return result;
}

bool hasVision(const std::optional<std::vector<std::string>>& capabilities) {
    return capabilities && std::find(capabilities->begin(), capabilities->end(), "vision") != capabilities->end();
}

}  // namespace

// Wraps the arguments in a request with automatic effort and passes it on, so both overloads share
// the same checks and the same streaming.
std::string OllamaClient::chat(const std::string& model, const std::vector<ChatMessage>& messages,
                               const std::optional<std::string>& systemPrompt, const TessalTokenHandler& onToken) {
    return chat(TessalChatInferenceRequest(model, messages,
                                           TessalChatInferenceConfiguration(systemPrompt, AgentEffort::automatic)),
                onToken);
}

// Works in a fixed order: check the request, find the model, turn images into text if the model
// reports no vision, size the context, then stream. A failure before the stream throws before
// onToken has seen any text; a later one can follow pieces already delivered. The returned string
// joins exactly the pieces given to onToken, untrimmed.
std::string OllamaClient::chat(const TessalChatInferenceRequest& request, const TessalTokenHandler& onToken) {
    validateName(request.model);
    TessalImageAttachment::validate(request.messages);

    const std::string wanted = modelWithDefaultTag(request.model);
    const auto find = [&wanted](const std::vector<TessalOllamaModelPayload>& list) {
        return std::find_if(list.begin(), list.end(), [&](const TessalOllamaModelPayload& payload) {
            return modelWithDefaultTag(payload.name) == wanted;
        });
    };
    // Entries that report themselves as remote are accepted only over a configured connection.
    const auto usable = [this](const TessalOllamaModelPayload& payload) {
        return configuredConnection_ || !payload.isRemote();
    };
    // The model's entry in `list`, or the refusal a list gives that does not name it as
    // usable here.
    const auto requireUsable = [&](const std::vector<TessalOllamaModelPayload>& list) {
        const auto entry = find(list);
        // The end check has to come first, because usable dereferences the iterator.
        if (entry == list.end()) throw LocalAIError::modelNotInstalled(request.model);
        if (!usable(*entry)) throw LocalAIError::cloudModelNotAllowed();
        return entry;
    };
    // The engine's list of a moment ago answers for a model it names as usable here; any
    // other answer (a model missing, or only in the cloud) is asked of the engine again.
    std::vector<TessalOllamaModelPayload> installed;
    // Records that the entry came from the remembered list; the catch block in streamAnswer needs
    // it to decide whether a second look at the engine's list can explain a failure.
    bool reused = false;
    if (auto recent = freshModelList()) {
        auto found = find(*recent);
        reused = found != recent->end() && usable(*found);
        if (reused) installed = std::move(*recent);
    }
    if (!reused) installed = catalog("tags");
    // entry points into installed, so installed must stay unchanged from here on; the
    // capabilities, the catalog lookup and localModel below still read through it.
    const auto entry = requireUsable(installed);

    // Copied only when images become their text: the history is the chat's every message.
    std::optional<std::vector<ChatMessage>> prepared;
    if (hasImages(request.messages)) {
        auto capabilities = entry->capabilities;
        // An absent or empty capability list means unknown, not "no vision", so the metadata is
        // asked for before any image is replaced by text.
        if (!capabilities || capabilities->empty()) capabilities = modelMetadata(entry->name).capabilities;
        if (!hasVision(capabilities)) prepared = imageTextPreparation_->chatMessages(request.messages);
    }
    const std::vector<ChatMessage>& messages = prepared ? *prepared : request.messages;
    task::checkCancellation();

    std::size_t imageCount = 0;
    std::vector<TessalOllamaChatMessage> converted;
    // Trimming only decides whether there is a system prompt at all; the text is sent with its
    // whitespace as given, ahead of the history.
    if (request.configuration.systemPrompt && !text::trimmed(*request.configuration.systemPrompt).empty()) {
        converted.push_back({"system", *request.configuration.systemPrompt, std::nullopt});
    }
    for (const auto& message : messages) {
        TessalOllamaChatMessage wire{message.role, message.content, std::nullopt};
        if (message.images && !message.images->empty()) {
            std::vector<std::string> encoded;
            for (const auto& image : *message.images) encoded.push_back(json::base64Encode(image.data));
            // Counts only the images encoded here, so the estimate below charges for what the
            // request carries.
            imageCount += encoded.size();
            wire.images = std::move(encoded);
        }
        if (wire.role != "user" && wire.role != "assistant" && wire.role != "system") {
            throw LocalAIError::invalidResponse(TessalModelDataText::unsupportedMessageRole());
        }
        converted.push_back(std::move(wire));
    }

    LocalModel installedModel = entry->localModel();
    int fallback = kLargestFallbackContext;
    if (auto descriptor = ModelCatalog::descriptor(entry->name);
        descriptor && descriptor->role() == ModelRole::coding) {
        // A recommendation of 131072 tokens gives 32768, one of 16384 stays 16384. Taking the
        // minimum in 64 bits first keeps the cast to int in range.
        fallback =
            static_cast<int>(std::min<std::int64_t>(descriptor->recommendedContextTokens(), kLargestFallbackContext));
    }
    int context = requestedContext(installedModel, fallback);

    // The messages' JSON array without their images: brackets, commas and the messages.
    std::size_t withoutImages = converted.empty() ? 2 : converted.size() + 1;
    for (const auto& message : converted) withoutImages += message.compactByteCountWithoutImages();
    // Each JSON byte counts as one token and each image as a flat estimate instead of its base64
    // length. 10000 bytes without images give 12048, which leaves 20720 of a 32768 context.
    std::int64_t estimate = static_cast<std::int64_t>(withoutImages) + kEstimateAllowance +
                            static_cast<std::int64_t>(imageCount * TessalImageAttachment::estimatedContextTokens);
    // Goes negative when the prompt alone exceeds the context; the signed type lets the check
    // below catch that.
    std::int64_t available = context - estimate;
    std::int64_t limit = settings_.maxOutputTokens
                             ? *settings_.maxOutputTokens
                             : std::int64_t{developmentBudget(request.configuration.effort).outputTokens};
    if (available < std::min<std::int64_t>(limit, kSmallestOutput)) {
        throw LocalAIError::invalidResponse(TessalModelDataText::ollamaChatContextExceeded());
    }

    TessalOllamaChatRequest body;
    body.model = request.model;
    body.messages = std::move(converted);
    body.think = structuredThinkingOption(installedModel, request.configuration.effort);
    body.stream = true;
    body.options.numCtx = context;
    // With 20720 tokens available and a limit of 4096 the model may write 4096; with only 1000
    // available it gets 1000.
    body.options.numPredict = static_cast<int>(std::min(available, limit));
    body.options.temperature = settings_.temperature.value_or(kDefaultTemperature);
    body.options.topP = settings_.topP;
    HttpRequest httpRequest = makeRequest("chat", body.encoded());

    std::string answer;
    bool delivered = false;
    const auto streamAnswer = [&] {
        try {
            return streamLines(httpRequest, [&](std::string_view line) {
                auto event = decodeLine<OllamaChatEvent>(line);
                if (event.error) {
                    // Over a configured connection the server's own error text is replaced by a
                    // fixed message; otherwise the engine's text is passed on.
                    if (configuredConnection_)
                        throw ModelProviderError::invalidResponse(TessalModelDataText::serverInferenceError());
                    throw LocalAIError::invalidResponse(*event.error);
                }
                // The done flag is read after the content, so text carried by the last event still
                // reaches the answer. Events with no text leave delivered unchanged.
                if (event.message && event.message->content && !event.message->content->empty()) {
                    answer += *event.message->content;
                    // Set before onToken runs, so an exception thrown by the handler is not
                    // mistaken for a refusal of the model.
                    delivered = true;
                    if (onToken) onToken(*event.message->content);
                }
                return !(event.done && *event.done);
            });
        } catch (...) {
            // A refusal of a model the reused list named: the engine's list of now says
            // whether the model went or moved to the cloud, as a fresh list would have.
            if (!reused || delivered || task::currentStopToken().stop_requested()) throw;
            const auto failure = std::current_exception();
            forgetModelList();
            std::vector<TessalOllamaModelPayload> now;
            try {
                // If this lookup fails too, the caller gets the first failure, which is the one
                // that concerns the chat.
                now = catalog("tags");
            } catch (...) {
                std::rethrow_exception(failure);
            }
            // Throws the more exact error if the model is gone or now remote; otherwise the
            // original failure goes out. The chat itself is not sent again.
            requireUsable(now);
            std::rethrow_exception(failure);
        }
    };
    const bool finished = streamAnswer();
    // Checked before finished, so a cancelled stream that ended early is reported as a
    // cancellation and not as an incomplete answer.
    task::checkCancellation();
    if (!finished) throw LocalAIError::incompleteStream();
    if (text::trimmed(answer).empty()) throw LocalAIError::invalidResponse(TessalModelDataText::ollamaChatNoAnswer());
    return answer;
}

}  // namespace tessal
