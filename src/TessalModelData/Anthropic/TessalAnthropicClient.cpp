/*
 * Implements a model provider on the Anthropic messages interface, for chat and for development
 * steps with tools. Requests are sized before sending: a cheap local estimate comes first, and the
 * server's token count is asked for only when that estimate does not fit. A development request
 * also requires that the model has passed a tool probe, whose success is remembered per model
 * behind a mutex. Wire conversion and transport are separate helpers, and the public operations
 * that use the network run inside one wrapper that normalises their failures.
 */
#include "TessalModelData/Anthropic/TessalAnthropicClient.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "ModelDomain/Basics/AgentEffort.h"
#include "ModelDomain/Chat/TessalChatInferenceRequest.h"
#include "ModelDomain/Chat/TessalImageAttachment.h"
#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Development/DevelopmentStep.h"
#include "ModelDomain/Development/TessalDevelopmentMessageBudget.h"
#include "ModelDomain/Development/TessalDevelopmentRequestBudget.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/JsonCoding.h"
#include "Platform/Task.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/Catalog/TessalClaudeModelBudget.h"
#include "TessalModelData/Connections/ModelConnectionValidation.h"
#include "TessalModelData/Connections/ModelEndpoint.h"
#include "TessalModelData/Connections/ModelProviderTransport.h"
#include "TessalModelData/DevelopmentRequests/DevelopmentToolMarkup.h"
#include "TessalModelData/DevelopmentRequests/TessalNativeToolProbe.h"

namespace tessal {
namespace {

// Runs `work` and passes its failure through the provider normalisation.
template <typename Work>
auto normalizing(Work&& work) -> decltype(work()) {
    // The catch branch returns no value, so throwNormalizedProviderError has to leave by throwing.
    try {
        return work();
    } catch (...) {
        throwNormalizedProviderError(std::current_exception());
    }
}

}  // namespace

TessalAnthropicClient::TessalAnthropicClient(const ModelConnectionProfile& connection,
                                             const std::optional<std::string>& apiKey,
                                             HttpSessionConfiguration configuration) {
    ModelConnectionProfile profile = validated(connection);
    // The kind is checked before the endpoint is validated, because that validation is done under
    // the Anthropic rules. Settings are taken from the validated profile, not from the caller's
    // argument.
    if (profile.kind != ModelProviderKind::anthropic) throw ModelProviderError::invalidEndpoint();
    transport_.endpoint = ModelEndpoint::validated(profile.endpoint, ModelProviderKind::anthropic);
    transport_.apiKey = validatedModelAPIKey(apiKey);
    transport_.session = modelProviderSession(std::move(configuration));
    settings_ = profile.settings;
}

TessalAnthropicClient::TessalAnthropicClient(const ModelConnectionProfile& connection,
                                             const std::optional<std::string>& apiKey)
    : TessalAnthropicClient(connection, apiKey, ephemeralSessionConfiguration()) {}

TessalAnthropicClient::~TessalAnthropicClient() {
    // Cancels requests still running on the session when the client goes away.
    if (transport_.session) transport_.session->cancelAll();
}

std::shared_ptr<ModelProvider> TessalAnthropicClient::make(const ModelConnectionProfile& connection,
                                                           const std::optional<std::string>& apiKey,
                                                           const HttpSessionConfiguration& configuration) {
    return std::make_shared<TessalAnthropicClient>(connection, apiKey, configuration);
}

bool TessalAnthropicClient::isVerified(const std::string& model) const {
    std::lock_guard lock(mutex_);
    return verifiedToolModels_.count(model) > 0;
}

std::int64_t TessalAnthropicClient::outputAllowance(AgentEffort effort, std::int64_t context) const {
    // An explicit setting is used as it stands, without the cap of half the context. Otherwise the
    // smaller value wins: with a context of 8,000 and an effort budget of 6,000 the allowance is
    // 4,000, which leaves room for input.
    if (settings_.maxOutputTokens) return *settings_.maxOutputTokens;
    return std::min(context / 2, std::int64_t{developmentBudget(effort).outputTokens});
}

std::int64_t TessalAnthropicClient::contextSize(const std::string& model) const {
    // The settings are checked against the model at each call, since one connection can be used
    // with different models. A context size in the settings takes priority over the model's own.
    ModelSettings checked = TessalClaudeModelBudget::validated(settings_, model);
    return checked.contextTokens.value_or(TessalClaudeModelBudget::contextTokens(model));
}

// Measures only the system text and the messages in compact JSON. Tool definitions are not
// included, so developmentCompletion adds their size separately.
std::int64_t TessalAnthropicClient::estimatedMessageBytes(const TessalAnthropicInput& input) {
    Json object = Json::object();
    object["system"] = Json(DevelopmentJSONValue(input.system));
    object["messages"] = Json(DevelopmentJSONValue(input.messages));
    return static_cast<std::int64_t>(json::compactByteCount(object));
}

// The model name is ignored. developmentCompletion takes its byte limit from the same budget, so
// what callers are told and what is enforced agree.
TessalDevelopmentMessageBudget TessalAnthropicClient::developmentMessageBudget(const std::string&) const {
    return TessalClaudeModelBudget::developmentMessages();
}

std::vector<LocalModel> TessalAnthropicClient::models() {
    return normalizing([&] { return transport_.models(); });
}

// ---------------------------------------------------------------- chat

std::string TessalAnthropicClient::chat(const std::string& model, const std::vector<ChatMessage>& messages,
                                        const std::optional<std::string>& systemPrompt,
                                        const TessalTokenHandler& onToken) {
    return chat(TessalChatInferenceRequest(model, messages,
                                           TessalChatInferenceConfiguration(systemPrompt, AgentEffort::automatic)),
                onToken);
}

std::string TessalAnthropicClient::chat(const TessalChatInferenceRequest& request, const TessalTokenHandler& onToken) {
    return normalizing([&] {
        ModelEndpoint::validateModelID(request.model);
        std::int64_t context = contextSize(request.model);
        std::int64_t allowance = outputAllowance(request.configuration.effort, context);
        const auto& systemPrompt = request.configuration.systemPrompt;
        TessalAnthropicInput input = TessalAnthropicWire::chatInput(request.messages, systemPrompt, false);

        // Images are taken out of a copy used only for the estimate, and each is charged a flat
        // token figure instead of its data size. The input built above keeps them and is the one
        // sent.
        std::vector<ChatMessage> withoutImages = request.messages;
        std::int64_t images = 0;
        for (auto& message : withoutImages) {
            if (message.images) images += static_cast<std::int64_t>(message.images->size());
            message.images.reset();
        }
        TessalAnthropicInput estimateInput = TessalAnthropicWire::chatInput(withoutImages, systemPrompt, true);
        std::int64_t estimate = estimatedMessageBytes(estimateInput) +
                                static_cast<std::int64_t>(TessalImageAttachment::estimatedContextTokens) * images;
        // The estimate treats one byte as one token, which overstates ordinary text, so a request
        // that passes needs no extra round trip. An exact fit also passes.
        if (context < estimate + allowance + TessalDevelopmentRequestBudget::requestOverheadTokens) {
            std::string countBody = TessalAnthropicWire::request(request.model, input, {});
            std::int64_t counted = transport_.countInputTokens(countBody);
            // The server's count replaces the estimate and decides. With a context of 200,000, an
            // allowance of 20,000 and a margin of m, a count of up to 180,000 - m is accepted.
            if (context - allowance - countedInputMargin < counted) throw DevelopmentAgentError::contextBudget();
        }
        std::string body = TessalAnthropicWire::request(request.model, input, {allowance, true, {}});
        auto stream = transport_.stream(body, request.model, std::nullopt, [&](std::string_view piece) {
            if (onToken) onToken(piece);
        });
        return stream.takeOutput();
    });
}

// ---------------------------------------------------------------- development

void TessalAnthropicClient::verifyTools(const std::string& model) {
    // The lock is held only for the lookup here and for the insert at the end, never during the
    // network call. Two threads may thus probe the same model at once, which is harmless because
    // both insert the same name.
    if (isVerified(model)) return;
    // A fresh random value for each probe ties the reply to this very request, as the check below
    // compares against it.
    std::string nonce = Uuid::random().text();
    std::vector<ChatMessage> transcript{ChatMessage::make("user", native_tool_probe::instruction(nonce))};
    TessalAnthropicInput input = TessalAnthropicWire::chatInput(transcript, std::nullopt, false);
    DevelopmentJSONArray tools{TessalAnthropicWire::tool(native_tool_probe::tool())};
    std::string body = TessalAnthropicWire::request(model, input, {probeOutputTokens, false, tools});
    std::string answer =
        transport_.responseData(transport_.request("messages", body), TessalAnthropicTransport::maximumMessageBytes);
    DevelopmentMessage reply = TessalAnthropicWire::developmentMessage(answer, model, std::nullopt);
    // A failed probe throws before anything is recorded, so the next call tries the model again.
    if (!native_tool_probe::passes(reply, nonce)) throw ModelProviderError::unsupportedTools();
    std::lock_guard lock(mutex_);
    verifiedToolModels_.insert(model);
}

LocalModel TessalAnthropicClient::developmentModel(const std::string& model, bool automaticModelSelection,
                                                   AgentEffort) {
    return normalizing([&] {
        std::string name = model;
        // An empty name is filled only when automatic selection is on, with the first model
        // listed. If the list is empty too, the empty name goes on to validateModelID.
        if (name.empty() && automaticModelSelection) {
            auto listed = transport_.models();
            if (!listed.empty()) name = listed.front().name;
        }
        ModelEndpoint::validateModelID(name);
        verifyTools(name);
        LocalModel chosen;
        chosen.name = name;
        // The capability is stated only after verifyTools has returned, so it rests on a probe and
        // not on the model's name.
        chosen.capabilities = std::vector<std::string>{"tools"};
        return chosen;
    });
}

DevelopmentStep TessalAnthropicClient::developmentStep(const std::string& model,
                                                       const std::vector<DevelopmentMessage>& messages,
                                                       AgentEffort effort, DevelopmentMode mode) {
    return developmentStep(model, messages, effort, mode, {});
}

DevelopmentStep TessalAnthropicClient::developmentStep(const std::string& model,
                                                       const std::vector<DevelopmentMessage>& messages,
                                                       AgentEffort effort, DevelopmentMode mode,
                                                       const std::vector<DevelopmentExternalTool>& externalTools) {
    return normalizing([&] {
        ModelEndpoint::validateModelID(model);
        std::int64_t context = contextSize(model);
        // An empty conversation is reported as a context budget error, before any request is made.
        if (messages.empty()) throw DevelopmentAgentError::contextBudget();
        auto definitions = DevelopmentToolDefinition::available(mode, externalTools);
        TessalDevelopmentContextBudget budget(context, outputAllowance(effort, context));
        DevelopmentMessage reply = developmentCompletion(model, messages, definitions, budget);
        bool hasCalls = reply.toolCalls && !reply.toolCalls->empty();
        if (hasCalls) {
            for (const auto& call : *reply.toolCalls) {
                // Each call in the reply must name a tool offered for this mode. A single unknown
                // name rejects the whole step, so no part of such a reply reaches the caller.
                bool offered = std::any_of(
                    definitions.begin(), definitions.end(),
                    [&](const DevelopmentToolDefinition& tool) { return tool.function.name == call.name(); });
                if (!offered) throw DevelopmentAgentError::invalidTool(TessalModelDataText::toolUnavailableInMode());
            }
        } else if (hasUnfencedDevelopmentToolMarkup(reply.content)) {
            throw DevelopmentAgentError::invalidTool(TessalModelDataText::serverPrintedToolMarkup());
        }
        return DevelopmentStep(std::move(reply));
    });
}

DevelopmentMessage TessalAnthropicClient::developmentCompletion(
    const std::string& model, const std::vector<DevelopmentMessage>& messages,
    const std::vector<DevelopmentToolDefinition>& definitions, const TessalDevelopmentContextBudget& budget) {
    DevelopmentJSONArray tools;
    for (const auto& definition : definitions) tools.push_back(TessalAnthropicWire::tool(definition));
    auto toolBytes = static_cast<long long>(json::compactByteCount(Json(DevelopmentJSONValue(tools))));
    const auto maximumBytes = static_cast<long long>(TessalClaudeModelBudget::developmentMessages().maximumBytes);
    // The working budget adds the tool size and the byte limit to the caller's figures. The
    // original budget is kept for the token check and for the output size of the request.
    TessalDevelopmentContextBudget working(budget.contextTokens, budget.outputTokens, toolBytes, maximumBytes);
    auto measure = [&](const std::vector<DevelopmentMessage>& candidate) {
        return static_cast<std::size_t>(
            estimatedMessageBytes(TessalAnthropicWire::developmentInput(candidate, model, tools, true)));
    };

    TessalAnthropicInput input;
    try {
        // First attempt: fit the messages by local measurement alone, which needs no network call.
        auto fitted = TessalDevelopmentRequestBudget::messages(
            messages, working, [toolBytes] { return static_cast<std::size_t>(toolBytes); }, measure);
        input = TessalAnthropicWire::developmentInput(fitted, model, tools, false);
    } catch (const DevelopmentAgentError& error) {
        // Only a budget failure leads to the second attempt. There the messages are bounded by
        // bytes alone, and the server's token count decides whether they fit, since the byte
        // estimate may have been too strict.
        if (error.kind() != DevelopmentAgentError::Kind::contextBudget) throw;
        auto bounded = TessalDevelopmentRequestBudget::byteBoundedMessages(
            messages, static_cast<std::size_t>(maximumBytes), measure);
        input = TessalAnthropicWire::developmentInput(bounded, model, tools, false);
        std::string countBody = TessalAnthropicWire::request(model, input, {std::nullopt, false, tools});
        std::int64_t counted = transport_.countInputTokens(countBody);
        if (budget.contextTokens - budget.outputTokens - countedInputMargin < counted) {
            throw DevelopmentAgentError::contextBudget();
        }
    }

    // Done after the fitting, so a conversation that cannot fit costs no probe.
    verifyTools(model);
    // The steps before this can take a while on the network, so a cancelled task stops here before
    // the main request is sent.
    task::checkCancellation();
    // An allowance equal to the threshold is still fetched in one piece; only a larger one is
    // streamed.
    bool streamed = budget.outputTokens > largestUnstreamedOutput;
    std::string body = TessalAnthropicWire::request(model, input, {budget.outputTokens, streamed, tools});
    // The digest is computed from the input and tools actually sent, and both reply paths receive
    // it. The tool probe passes none.
    std::string digest = TessalAnthropicWire::prefixDigest(input, tools);
    if (!streamed) {
        std::string answer = transport_.responseData(transport_.request("messages", body),
                                                     TessalAnthropicTransport::maximumMessageBytes);
        return TessalAnthropicWire::developmentMessage(answer, model, digest);
    }
    auto stream = transport_.stream(body, model, digest, nullptr);
    // A stream can end without a completed message. That is reported as an invalid response, so a
    // partial reply is not returned as a finished step.
    if (!stream.completedMessage()) {
        throw ModelProviderError::invalidResponse(TessalModelDataText::claudeInvalidStreamEvent());
    }
    return *stream.completedMessage();
}

}  // namespace tessal
