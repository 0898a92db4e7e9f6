// The development step, the non-streamed exchange, the native-tool probe and the
// development model of OpenAICompatibleClient.

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Development/DevelopmentStep.h"
#include "ModelDomain/Development/TessalDevelopmentImageContext.h"
#include "ModelDomain/Development/TessalDevelopmentRequestBudget.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/JsonCoding.h"
#include "Platform/Task.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/Catalog/TessalDeepSeekRoute.h"
#include "TessalModelData/Catalog/TessalModelFeaturePolicy.h"
#include "TessalModelData/Compatible/OpenAICompatibleClient.h"
#include "TessalModelData/Compatible/OpenAICompatibleUsageCall.h"
#include "TessalModelData/Compatible/TessalDeepSeekReplayScope.h"
#include "TessalModelData/Compatible/TessalOpenAIUsageDecoding.h"
#include "TessalModelData/Connections/ModelEndpoint.h"
#include "TessalModelData/Connections/ModelProviderTransport.h"
#include "TessalModelData/DevelopmentRequests/DevelopmentToolMarkup.h"
#include "TessalModelData/DevelopmentRequests/TessalNativeToolProbe.h"

namespace tessal {
namespace {

// Runs development steps as one request with one whole reply. developmentStep makes sure the model
// has proven native tool calls, fits the transcript to the context budget and hands the body to
// completion, which sends it, reports usage and repeats it once if the server refuses the token
// limit field. developmentModel chooses and checks a model, and its probe goes through the same
// completion, so probes are metered too. Proven models are remembered in the client, which spares
// later steps the model list and the probe.
constexpr std::chrono::seconds kCompletionTimeout{180};
constexpr std::int64_t kProbeOutputTokens = 2048;
constexpr std::int64_t kSmallestDevelopmentOutput = 512;

// Measures the encoded JSON rather than the raw text, so field names and escaping count against
// the budget as well.
std::size_t encodedBytes(const std::vector<TessalCompatibleMessage>& messages) {
    Json list = Json::array();
    for (const auto& message : messages) list.push_back(Json(message));
    return json::compactByteCount(list);
}

std::size_t encodedBytes(const std::vector<DevelopmentToolDefinition>& tools) {
    Json list = Json::array();
    for (const auto& tool : tools) list.push_back(Json(tool));
    return json::compactByteCount(list);
}

// Used both to measure candidates and to build the final messages, so the size that was fitted is
// the size that is sent. Without a replay scope each message is converted with a null pointer.
std::vector<TessalCompatibleMessage> converted(const std::vector<DevelopmentMessage>& messages,
                                               const std::optional<TessalDeepSeekReplayScope>& scope) {
    std::vector<TessalCompatibleMessage> result;
    result.reserve(messages.size());
    for (const auto& message : messages) result.emplace_back(message, scope ? &*scope : nullptr);
    return result;
}

}  // namespace

// ---------------------------------------------------------------- non-streamed exchange

TessalCompatibleCompletion OpenAICompatibleClient::completion(const TessalCompatibleChatRequest& body) {
    // One record for both attempts, so a repeated request still yields at most one usage event.
    UsageCall usage(body.model);
    HttpRequest http;
    try {
        // Has its own try block because nothing has been sent yet: the error is normalized like
        // the others, but no usage is reported.
        http = request("chat/completions", body);
    } catch (...) {
        throwNormalizedProviderError(std::current_exception());
    }
    http.timeout = kCompletionTimeout;
    const std::size_t limit =
        TessalDeepSeekRoute::matches(connection_) ? maximumDeepSeekCompletionBytes : maximumCompletionBytes;
    TessalResponseSpeed speed = settings().responseSpeed.value_or(TessalResponseSpeed::standard);
    try {
        for (bool retried = false;; retried = true) {
            HttpResponse response;
            try {
                // The error limit is one byte above the 16,384 that the token-limit rule accepts.
                // A body of exactly that size can be used, while a longer one is recognised by its
                // size or its truncated flag.
                response = session_->send(http, limit, maximumErrorBodyBytes + 1);
            } catch (const HttpError& error) {
                // Only an oversized body becomes an invalid response; other transport errors go on
                // to the outer catch block unchanged.
                if (error.kind() != HttpError::Kind::bodyTooLarge) throw;
                throw ModelProviderError::invalidResponse(TessalModelDataText::responseTooLarge());
            }
            bool succeeded = response.status >= 200 && response.status <= 299;
            if (succeeded) {
                std::optional<DevelopmentJSONValue> value;
                // A reply that isn't valid JSON leaves the value empty here, so the usage event is
                // still delivered. The decode at the end of the loop parses the body again and
                // raises the error.
                try {
                    value = json::decode<DevelopmentJSONValue>(json::parse(response.body));
                } catch (const std::exception&) {
                }
                deliverUsage(usage, TessalOpenAIUsageDecoding::observation(value, body.model, true, speed));
            }
            // Comes after the usage report, so cancelling once a successful reply is in does not
            // lose its usage.
            task::checkCancellation();
            if (!retried && (response.status == 400 || response.status == 422) && !usesCompletionTokenLimit() &&
                !response.bodyTruncated && response.body.size() <= maximumErrorBodyBytes &&
                requestsCompletionTokenLimit(response.body)) {
                switchToCompletionTokenLimit();
                http = request("chat/completions", body);
                // The rebuilt request is a new object, so the timeout has to be set again.
                http.timeout = kCompletionTimeout;
                continue;
            }
            if (!succeeded) throw ModelProviderError::http(response.status);
            return json::decode<TessalCompatibleCompletion>(json::parse(response.body));
        }
    } catch (...) {
        std::exception_ptr error = normalizedProviderError(std::current_exception());
        // After a 500 or a broken connection the usage is unknown and is reported as interrupted.
        // After a 429 nothing is reported. If a 200 reply fails to decode, its event has already
        // gone out and this delivery does nothing.
        if (!isRejectedUsageRequest(error)) {
            TessalOpenAIUsageObservation interrupted;
            interrupted.model = body.model;
            interrupted.result = TessalOpenAIUsageResult::unavailable(TessalOpenAIUsageUnavailable::interrupted);
            deliverUsage(usage, std::move(interrupted));
        }
        std::rethrow_exception(error);
    }
}

// ---------------------------------------------------------------- native tools

void OpenAICompatibleClient::requireNativeTools(const std::string& model) const {
    TessalModelFeatureContext context;
    context.connection = connection_;
    context.model.name = model;
    auto report = TessalModelFeaturePolicy::assess(context);
    // Judged from the saved connection and the model name alone. Only a definite "unavailable" is
    // refused; any other status passes and leaves the proof to the model list or the probe.
    if (report[TessalModelFeature::agent].status == TessalModelFeatureStatus::unavailable) {
        throw ModelProviderError::unsupportedTools();
    }
}

// Proves tool calling by asking for one particular tool call that is checked against a fresh
// random nonce. The model is marked only after the reply passes, so a failed probe throws and the
// next step tries again.
void OpenAICompatibleClient::verifyToolSupport(const std::string& model) {
    std::string nonce = Uuid::random().text();
    TessalCompatibleMessage message;
    message.role = "user";
    message.content = native_tool_probe::instruction(nonce);

    TessalCompatibleChatRequest body;
    body.model = model;
    body.messages = {std::move(message)};
    body.stream = false;
    // Takes the smaller of the user's limit and 2,048: a setting of 1,000 is kept, while 4,096 or
    // no setting gives 2,048.
    body.maxTokens = settings().maxOutputTokens && *settings().maxOutputTokens <= kProbeOutputTokens - 1
                         ? *settings().maxOutputTokens
                         : kProbeOutputTokens;
    body.tools = std::vector<DevelopmentToolDefinition>{native_tool_probe::tool()};
    body.toolChoice = TessalCompatibleToolChoice{"function", {std::string(native_tool_probe::toolName)}};
    body = configured(std::move(body), AgentEffort::quick, true);

    DevelopmentMessage reply = completion(body).developmentMessage();
    if (!native_tool_probe::passes(reply, nonce)) throw ModelProviderError::unsupportedTools();
    markVerified(model);
}

LocalModel OpenAICompatibleClient::developmentModel(const std::string& model, bool automaticModelSelection,
                                                    AgentEffort) {
    // Refuses a named model that is known to lack tools before the model list is requested.
    if (!model.empty()) requireNativeTools(model);
    std::vector<LocalModel> listed;
    try {
        listed = models();
    } catch (const ModelProviderError& error) {
        // Some servers offer no model list. That one error leaves the list empty, so a named model
        // can still be probed; other errors end the call.
        if (error.kind() != ModelProviderError::Kind::modelListUnavailable) throw;
    }
    std::string name = model;
    if (name.empty()) {
        // Without a name, both the automatic choice and a non-empty list are needed. The first
        // entry in the list's sorted order is then taken.
        if (!automaticModelSelection || listed.empty()) throw ModelProviderError::invalidModel();
        name = listed.front().name;
    }
    ModelEndpoint::validateModelID(name);
    // Needed for a name taken from the list, which the check at the top never saw.
    requireNativeTools(name);

    auto found =
        std::find_if(listed.begin(), listed.end(), [&](const LocalModel& entry) { return entry.name == name; });
    LocalModel chosen;
    if (found != listed.end()) {
        chosen = *found;
    } else {
        chosen.name = name;
    }
    std::vector<std::string> listedCapabilities = chosen.capabilities.value_or(std::vector<std::string>{});
    if (!isVerified(name)) {
        // A listed "tools" capability is accepted as proof and saves the probe request.
        if (std::find(listedCapabilities.begin(), listedCapabilities.end(), "tools") != listedCapabilities.end()) {
            markVerified(name);
        } else {
            verifyToolSupport(name);
        }
    }
    // The set removes duplicates and sorts, so "vision", "tools", "vision" becomes "tools",
    // "vision". "tools" can be added without a check because the model is verified by now.
    std::set<std::string> capabilities(listedCapabilities.begin(), listedCapabilities.end());
    capabilities.insert("tools");
    chosen.capabilities = std::vector<std::string>(capabilities.begin(), capabilities.end());
    return chosen;
}

// ---------------------------------------------------------------- development step

DevelopmentStep OpenAICompatibleClient::developmentStep(const std::string& model,
                                                        const std::vector<DevelopmentMessage>& messages,
                                                        AgentEffort effort, DevelopmentMode mode) {
    return developmentStep(model, messages, effort, mode, {});
}

DevelopmentStep OpenAICompatibleClient::developmentStep(const std::string& model,
                                                        const std::vector<DevelopmentMessage>& messages,
                                                        AgentEffort effort, DevelopmentMode mode,
                                                        const std::vector<DevelopmentExternalTool>& externalTools) {
    ModelEndpoint::validateModelID(model);
    auto limits = TessalDeepSeekModelBudget::published(connection_, model);
    TessalDevelopmentContextBudget requested = requestedBudget(limits, effort);

    auto scope = TessalDeepSeekReplayScope::make(connection_, model);
    std::vector<DevelopmentMessage> transcript;
    if (scope) {
        transcript = scope->scoped(messages);
    } else {
        transcript.reserve(messages.size());
        // With no replay scope for this connection and model, continuation data from earlier
        // replies is dropped and not sent back.
        for (const auto& message : messages) transcript.push_back(message.discardingContinuation());
    }
    TessalDevelopmentImageContext::validate(transcript);
    std::size_t imageCount = TessalDevelopmentImageContext::imageCount(transcript);

    // The returned model is ignored; the call is made for its effects. It proves the tools, and
    // its model list refreshes the capabilities that the image check on the next line reads, so
    // the order matters.
    if (!isVerified(model)) developmentModel(model, false, effort);
    if (imageCount >= 1) validateImageSupport(model);
    if (transcript.empty()) throw DevelopmentAgentError::contextBudget();
    // The "tool" role is accepted here, unlike in chat, because a transcript may carry tool
    // results.
    for (const auto& message : transcript) {
        if (message.role != "system" && message.role != "user" && message.role != "assistant" &&
            message.role != "tool") {
            throw DevelopmentAgentError::contextBudget();
        }
    }
    std::vector<DevelopmentToolDefinition> tools = DevelopmentToolDefinition::available(mode, externalTools);

    // With published limits, the messages are fitted under both the context and the output budget.
    // Otherwise only the context size is given, and the output limit is worked out below from the
    // messages that were kept.
    TessalDevelopmentContextBudget fitting =
        limits ? requested : TessalDevelopmentContextBudget(requested.contextTokens);
    // Encoded once, since the tools stay the same while different sets of messages are measured.
    std::size_t toolBytes = encodedBytes(tools);
    auto fitted = TessalDevelopmentRequestBudget::messages(
        transcript, fitting, [toolBytes] { return toolBytes; },
        [&scope](const std::vector<DevelopmentMessage>& candidate) {
            return encodedBytes(converted(candidate, scope));
        });
    std::vector<TessalCompatibleMessage> wireMessages = converted(fitted, scope);
    // The fallback needs the final wire messages, so it has to come after fitting and before they
    // are moved into the body.
    std::int64_t outputTokens =
        limits ? requested.outputTokens : outputBudget(wireMessages, tools, requested, kSmallestDevelopmentOutput);

    TessalCompatibleChatRequest body;
    body.model = model;
    body.messages = std::move(wireMessages);
    body.stream = false;
    body.maxTokens = outputTokens;
    body.temperature = settings().temperature;
    body.topP = settings().topP;
    body.tools = tools;
    body = configured(std::move(body), effort, false);

    TessalCompatibleCompletion answer = completion(body);
    DevelopmentMessage reply = answer.developmentMessage();
    if (scope) {
        std::optional<std::string> reasoning;
        // Reasoning is taken from the first choice and stored in the reply through the scope, so
        // that a later step can replay it. An answer with no choices passes none.
        if (!answer.choices.empty()) reasoning = answer.choices.front().message.reasoningContent;
        reply = scope->retaining(reply, reasoning);
    }
    bool hasCalls = reply.toolCalls && !reply.toolCalls->empty();
    // Tool markup printed as plain text would otherwise pass for a final answer. It is an error
    // only when the reply has no real calls.
    if (!hasCalls && hasUnfencedDevelopmentToolMarkup(reply.content)) {
        throw DevelopmentAgentError::invalidTool(TessalModelDataText::serverPrintedToolMarkup());
    }
    if (reply.toolCalls) {
        for (const auto& call : *reply.toolCalls) {
            // Names are checked against the tools sent for this mode. One call to a tool that was
            // not offered fails the whole step, even if the other calls are valid.
            bool offered = std::any_of(tools.begin(), tools.end(), [&](const DevelopmentToolDefinition& tool) {
                return tool.function.name == call.name();
            });
            if (!offered) throw DevelopmentAgentError::invalidTool(TessalModelDataText::toolUnavailableInMode());
        }
    }
    return DevelopmentStep(std::move(reply));
}

}  // namespace tessal
