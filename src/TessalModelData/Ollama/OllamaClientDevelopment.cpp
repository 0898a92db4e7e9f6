// The development step of OllamaClient: one non-streamed chat exchange with native
// tools, read strictly, repaired at most once.

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Development/DevelopmentStep.h"
#include "ModelDomain/Development/TessalDevelopmentImageContext.h"
#include "ModelDomain/Development/TessalDevelopmentInferenceRequest.h"
#include "ModelDomain/Development/TessalDevelopmentRequestBudget.h"
#include "ModelDomain/Providers/LocalAIError.h"
#include "ModelDomain/Providers/ModelCatalog.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/Log.h"
#include "Platform/Task.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/DevelopmentRequests/DevelopmentToolMarkup.h"
#include "TessalModelData/ImageText/TessalImageTextPreparation.h"
#include "TessalModelData/Ollama/OllamaClient.h"
#include "TessalModelData/Ollama/OllamaDevelopmentReplyChecks.h"
#include "TessalModelData/Ollama/OllamaDevelopmentSizing.h"
#include "TessalModelData/Ollama/OllamaDevelopmentWire.h"
#include "TessalModelData/Ollama/TessalDevelopmentReplyFailure.h"

namespace tessal {
namespace {

constexpr std::string_view kInferenceLogCategory = "Development inference";
// Below this the step is refused before anything is sent, since a tool call or answer would
// probably be cut off.
constexpr long long kSmallestDevelopmentOutput = 512;
constexpr double kDevelopmentTemperature = 0.1;

// Opening part of the message that markupRepairText assembles. It says plainly that nothing ran,
// so that the model does not go on as if it had a tool result.
constexpr std::string_view kMarkupRepairOpening =
    "The previous response printed a bare function block in assistant text, but the API returned no native "
    "tool_calls. No actual tool call was executed. Continue the SAME original task and obey the exact function-call "
    "grammar in the runtime's Tools section, including every required outer tool-call delimiter.";
constexpr std::string_view kMarkupRepairFunctionXML =
    " For Qwen3-Coder, the complete <function=...> block MUST be nested inside BOTH <tool_call> and </tool_call>; "
    "omitting the opening wrapper turns the function into ordinary text.";
constexpr std::string_view kMarkupRepairOtherFamily =
    " Use this selected model's own runtime tool-call format; do not copy another model family's XML grammar.";
constexpr std::string_view kMarkupRepairClosing =
    " Do not emit a bare inner function block. Only API tool_calls are executable; no printed text will be parsed "
    "into actions. All original scope, Plan-mode restrictions and command review requirements remain unchanged. If "
    "you are explaining an illustrative example rather than requesting a tool, put that example inside a fenced code "
    "block. Do not claim the printed request ran.";

// Makes an untagged name comparable with the engine's list, where "mymodel" and "mymodel:latest"
// should match.
std::string withLatestTag(std::string_view name) {
    std::string result(name);
    if (result.find(':') == std::string::npos) result += ":latest";
    return result;
}

bool listsCapability(const std::optional<std::vector<std::string>>& capabilities, std::string_view capability) {
    return capabilities && std::find(capabilities->begin(), capabilities->end(), capability) != capabilities->end();
}

// Wider than the roles accepted in chat: a development transcript also carries tool results.
bool isTranscriptRole(std::string_view role) {
    return role == "system" || role == "user" || role == "assistant" || role == "tool";
}

// Chooses the middle part by the installed model's name, so a model is not shown the call grammar
// of another family, which it might copy.
std::string markupRepairText(std::string_view installedName) {
    std::string text(kMarkupRepairOpening);
    text += developmentUsesFunctionXMLGrammar(installedName) ? kMarkupRepairFunctionXML : kMarkupRepairOtherFamily;
    text += kMarkupRepairClosing;
    return text;
}

// Both empty-completion cases share the sentence after the switch. developmentInference throws for
// unexpectedEmptyCompletion before calling this, so in practice only the other three values
// arrive.
std::string issueSentence(TessalOllamaDevelopmentReplyIssue issue) {
    switch (issue) {
        case TessalOllamaDevelopmentReplyIssue::outputLimitBeforeResponse:
            return TessalModelDataText::ollamaOutputLimitBeforeResponse();
        case TessalOllamaDevelopmentReplyIssue::outputLimitBeforeAnswer:
            return TessalModelDataText::ollamaOutputLimitBeforeAnswer();
        case TessalOllamaDevelopmentReplyIssue::emptyCompletion:
        case TessalOllamaDevelopmentReplyIssue::unexpectedEmptyCompletion:
            break;
    }
    return TessalModelDataText::ollamaNoAnswerOrTool();
}

}  // namespace

// Builds new messages and leaves the caller's list as it was; order and count are kept.
std::vector<DevelopmentMessage> OllamaClient::messagesWithoutContinuation(
    const std::vector<DevelopmentMessage>& messages) {
    std::vector<DevelopmentMessage> result;
    result.reserve(messages.size());
    for (const auto& message : messages) result.push_back(message.discardingContinuation());
    return result;
}

DevelopmentStep OllamaClient::developmentStep(const std::string& model, const std::vector<DevelopmentMessage>& messages,
                                              AgentEffort effort, DevelopmentMode mode) {
    return developmentStep(model, messages, effort, mode, {});
}

// Runs the inference and unwraps a reply failure into the error it holds, so callers of this
// overload do not see the diagnostic that came with it. Other errors pass through unchanged.
DevelopmentStep OllamaClient::developmentStep(const std::string& model, const std::vector<DevelopmentMessage>& messages,
                                              AgentEffort effort, DevelopmentMode mode,
                                              const std::vector<DevelopmentExternalTool>& externalTools) {
    try {
        return developmentInference(TessalDevelopmentInferenceRequest(
            model, messages, TessalDevelopmentInferenceConfiguration(effort, mode, externalTools)));
    } catch (const TessalDevelopmentReplyFailure& failure) {
        throw failure.originalError();
    }
}

// Returns the body of a 2xx reply and throws in every other case. Cancellation is checked on both
// ways out, so a cancelled step is reported as such and not as a size or status error.
std::string OllamaClient::developmentReplyBody(const HttpRequest& request) {
    HttpResponse response;
    try {
        // The same limit is passed twice; a body over it surfaces as bodyTooLarge and is turned
        // into a tool error below.
        response = session_->send(request, maximumDevelopmentReplyBytes, maximumDevelopmentReplyBytes);
    } catch (const HttpError& error) {
        // Only a successful status reads far enough to be too large.
        if (error.kind() != HttpError::Kind::bodyTooLarge) throw;
        task::checkCancellation();
        throw DevelopmentAgentError::invalidTool(TessalModelDataText::toolResponseTooLarge());
    }
    task::checkCancellation();
    if (response.status < 200 || response.status > 299) throwStatus(response.status, response.body);
    // response.body is a member, not a local variable, so without the move the whole reply would
    // be copied.
    return std::move(response.body);
}

// Prepares model, images, tools and messages once, then runs a loop of at most two requests. A
// reply with native calls, or with text free of printed tool markup, ends it. An empty or cut-off
// reply and printed markup each lead to a repair, but they share a single one. No tool is run
// here; calls are only returned in the step.
DevelopmentStep OllamaClient::developmentInference(const TessalDevelopmentInferenceRequest& request) {
    const AgentEffort effort = request.configuration.effort;
    // A working copy that the image, protocol and repair steps below replace in turn; the request
    // itself stays unchanged.
    std::vector<DevelopmentMessage> messages = messagesWithoutContinuation(request.messages);
    validateName(request.model);
    TessalDevelopmentImageContext::validate(messages);
    // The empty case needs its own test, because all_of is true for an empty range.
    if (messages.empty() || !std::all_of(messages.begin(), messages.end(), [](const DevelopmentMessage& message) {
            return isTranscriptRole(message.role);
        })) {
        throw DevelopmentAgentError::contextBudget();
    }

    auto installed = catalog("tags");
    const std::string wanted = withLatestTag(request.model);
    auto entry = std::find_if(installed.begin(), installed.end(), [&](const TessalOllamaModelPayload& payload) {
        return withLatestTag(payload.name) == wanted;
    });
    // Must come before the entry is dereferenced.
    if (entry == installed.end()) throw LocalAIError::modelNotInstalled(request.model);
    if (!configuredConnection_ && entry->isRemote()) throw LocalAIError::cloudModelNotAllowed();
    const LocalModel model = developmentModelWithCapabilities(entry->localModel());
    // Every lookup from here on uses the name as the engine lists it; the request's
    // "model" keeps the caller's spelling.
    const std::string installedName = entry->name;

    if (TessalDevelopmentImageContext::imageCount(messages) >= 1) {
        auto capabilities = model.capabilities;
        // No listed capabilities means unknown, so the engine's metadata decides before images are
        // turned into text.
        if (!capabilities || capabilities->empty()) capabilities = modelMetadata(installedName).capabilities;
        if (!listsCapability(capabilities, "vision")) messages = imageTextPreparation_->developmentMessages(messages);
    }
    // The lookups and the image conversion may have taken a while, so a cancelled step stops here
    // before more work is done.
    task::checkCancellation();

    if (configuredConnection_) {
        // Over a configured connection the reported "tools" capability decides; otherwise the
        // catalog judges the model and supplies the reason shown to the user.
        if (!listsCapability(modelMetadata(installedName).capabilities, "tools"))
            throw ModelProviderError::unsupportedTools();
    } else if (auto reason = ModelCatalog::codingIncompatibilityReason(model)) {
        throw DevelopmentAgentError::unsupportedModel(installedName + ": " + *reason);
    }
    const auto thinking = structuredThinkingOption(model, effort);
    const auto tools =
        DevelopmentToolDefinition::available(request.configuration.mode, request.configuration.externalTools);
    const Json toolsJson = developmentToolsJson(tools);
    // Done once, ahead of the loop. Both repairs start from messages that already went through it,
    // so it must not be applied again inside.
    messages = developmentMessagesWithToolProtocol(messages, installedName);
    task::checkCancellation();

    int attempt = 1;
    // This flag bounds the loop, while attempt only labels the diagnostic. Either repair uses it
    // up: if an empty reply was repaired and the second reply prints markup, the step fails.
    bool repairAvailable = true;
    // Set only by the reply repair, to hold the second request to the context size of the first.
    std::optional<long long> contextOverride;
    for (;;) {
        try {
            long long fallback = kOllamaUnsetContextTokens;
            if (auto descriptor = ModelCatalog::descriptor(installedName))
                fallback = descriptor->recommendedContextTokens();
            const long long requested = requestedContext(model, static_cast<int>(fallback));
            // Without an override the smaller of setting and requested context wins: a setting of
            // 16384 against 32768 requested gives 16384. With an override, that value is taken as
            // it is.
            const long long sizing =
                contextOverride
                    ? *contextOverride
                    : std::min<long long>(settings_.contextTokens.value_or(kOllamaUnsetContextTokens), requested);
            TessalDevelopmentContextBudget budget(sizing);
            budget.bytesPerToken = kOllamaBytesPerToken;
            // The messages fitted to the budget. Both repairs build on this list, so a second
            // request continues from what the model was actually given.
            std::vector<DevelopmentMessage> sent = TessalDevelopmentRequestBudget::messages(messages, tools, budget);
            TessalOllamaDevelopmentTokenLimits limits;
            limits.requestedContextTokens = requested;
            limits.contextTokens = settings_.contextTokens;
            // Replaces the configured context for the second attempt, so that the options agree
            // with the sizing above.
            if (contextOverride) limits.contextTokens = contextOverride;
            limits.outputTokens = settings_.maxOutputTokens;
            const auto options = developmentRequestOptions(sent, tools, effort, limits);
            const long long promptTokens = developmentPromptTokens(sent, toolsJson);
            const long long output = structuredOutputTokens(
                model, thinking,
                TessalOllamaStructuredOutputBudget{static_cast<int>(options.numPredict),
                                                   static_cast<int>(options.numCtx), static_cast<int>(promptTokens)});
            // Thrown before the request is made, so a prompt that leaves too little room costs no
            // inference.
            if (output < kSmallestDevelopmentOutput) throw DevelopmentAgentError::contextBudget();

            DevelopmentStepRequest body;
            body.model = request.model;
            body.messages = sent;
            body.think = thinking;
            body.tools = tools;
            body.options.numCtx = options.numCtx;
            // The size adjusted for thinking and prompt, not options.numPredict, which was only an
            // input to it.
            body.options.numPredict = output;
            body.options.temperature = settings_.temperature.value_or(kDevelopmentTemperature);
            body.options.topP = settings_.topP;
            HttpRequest httpRequest = makeRequest("chat", body.toJson());
            httpRequest.timeout = timeouts_.exchange;
            const std::string replyBody = developmentReplyBody(httpRequest);

            DevelopmentStepResponse reply = DevelopmentStepResponse::decode(replyBody);
            if (reply.error) {
                if (configuredConnection_) {
                    throw ModelProviderError::invalidResponse(TessalModelDataText::serverInferenceError());
                }
                throw LocalAIError::invalidResponse(*reply.error);
            }
            // A reply not marked done, without a message or from another role is treated as cut
            // off; it gets no repair.
            if (reply.done != true || !reply.message || reply.message->role != "assistant") {
                throw LocalAIError::incompleteStream();
            }
            // Too many calls reject the reply as a whole. Keeping the first few would run part of
            // a plan the model meant as one.
            if (reply.message->toolCalls && reply.message->toolCalls->size() > maximumToolCalls) {
                throw DevelopmentAgentError::invalidTool(TessalModelDataText::tooManyToolCalls());
            }

            if (auto issue = developmentReplyIssue(reply)) {
                TessalOllamaReplyDiagnostic diagnostic;
                diagnostic.attempt = attempt;
                diagnostic.issue = *issue;
                diagnostic.request = TessalOllamaRequestMetrics{
                    options.numCtx, output,
                    static_cast<long long>(TessalDevelopmentImageContext::estimatedMessageBytes(sent)),
                    static_cast<long long>(json::compactByteCount(toolsJson))};
                diagnostic.response = TessalOllamaResponseMetrics::decode(replyBody, reply.doneReason);
                // Logged before the branches below, so a first failure leaves a trace even when
                // the repair then succeeds.
                log::error(kInferenceLogCategory, diagnostic.summary());
                // This issue ends the step even on the first attempt; the other issues get one
                // repair.
                if (*issue == TessalOllamaDevelopmentReplyIssue::unexpectedEmptyCompletion) {
                    throw LocalAIError::invalidResponse(TessalModelDataText::ollamaNoAnswerOrTool());
                }
                if (!repairAvailable) {
                    // Carries the diagnostic along with the user's message; developmentStep takes
                    // the plain error back out.
                    throw TessalDevelopmentReplyFailure(LocalAIError::invalidResponse(issueSentence(*issue)),
                                                        diagnostic);
                }
                // Reply repair: the same context as this attempt, the bad reply left out.
                task::checkCancellation();
                messages = developmentReplyRepairMessages(sent);
                task::checkCancellation();
                contextOverride = options.numCtx;
                attempt = 2;
                repairAvailable = false;
                continue;
            }

            bool hasCalls = reply.message->toolCalls && !reply.message->toolCalls->empty();
            // Native calls win: markup in the text next to them is ignored. Without calls, markup
            // outside a code fence means the model tried to call a tool and failed, while fenced
            // markup passes as an illustration.
            if (hasCalls || !hasUnfencedDevelopmentToolMarkup(reply.message->content)) {
                return DevelopmentStep(std::move(*reply.message));
            }
            if (!repairAvailable) throw DevelopmentAgentError::invalidTool(TessalModelDataText::repeatedToolMarkup());
            // Markup repair: ask again for a native call; the printed markup is not sent back.
            messages = sent;
            // Added as a user turn after the messages already sent, so the original task stays in
            // place and the model reads this as a further instruction.
            messages.emplace_back("user", markupRepairText(installedName));
            task::checkCancellation();
            // Unlike the reply repair, this one sizes its context from the settings and the model
            // again.
            contextOverride.reset();
            attempt = 2;
            repairAvailable = false;
        } catch (...) {
            // Sits inside the loop, so failures of either attempt leave in normalized form; a
            // repair does not pass through here, as it continues the loop without throwing.
            std::rethrow_exception(normalized(std::current_exception()));
        }
    }
}

}  // namespace tessal
