// Development steps of the OpenAI Responses client: the tool probe, the non-streamed
// exchange, the request with its optional server-side input token count, and the
// checks of the reply.

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "ModelDomain/Basics/AgentEffort.h"
#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Development/DevelopmentMessage.h"
#include "ModelDomain/Development/DevelopmentStep.h"
#include "ModelDomain/Development/TessalDevelopmentContextBudget.h"
#include "ModelDomain/Development/TessalDevelopmentImageContext.h"
#include "ModelDomain/Development/TessalDevelopmentRequestBudget.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/Json.h"
#include "Platform/Task.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/Connections/ModelEndpoint.h"
#include "TessalModelData/Connections/ModelProviderTransport.h"
#include "TessalModelData/DevelopmentRequests/DevelopmentToolMarkup.h"
#include "TessalModelData/DevelopmentRequests/TessalNativeToolProbe.h"
#include "TessalModelData/Responses/TessalOpenAIResponsesClient.h"
#include "TessalModelData/Responses/TessalOpenAIResponsesDocument.h"
#include "TessalModelData/Responses/TessalOpenAIResponsesOutput.h"
#include "TessalModelData/Responses/TessalOpenAIResponsesReplay.h"
#include "TessalModelData/Responses/TessalOpenAIResponsesTokenCounter.h"
#include "TessalModelData/Responses/TessalOpenAIResponsesWire.h"

namespace tessal {
namespace {

// Upper bound for the probe's answer. A smaller configured limit wins: a setting of 1,000 sends
// 1,000, while 8,000 or no setting sends 2,048.
constexpr std::int64_t probeOutputTokens = 2'048;

bool isContextBudget(const DevelopmentAgentError& error) {
    return error.kind() == DevelopmentAgentError::Kind::contextBudget;
}

}  // namespace

// The lock covers just this lookup, so the answer may be out of date once it is returned: two
// steps can both read false for one model and both go on to probe it.
bool TessalOpenAIResponsesClient::isVerified(const std::string& model) const {
    std::lock_guard lock(mutex_);
    return verifiedToolModels_.count(model) != 0;
}

// Tests tool support with a real exchange: the model is forced to call the probe tool, and its
// reply is checked against the nonce put into the instruction. The model is recorded after the
// check passes, so a failed exchange or a wrong reply leaves it unverified and the next step
// probes again.
void TessalOpenAIResponsesClient::verifyTools(const std::string& model) {
    const std::string nonce = Uuid::random().text();
    TessalOpenAIResponsesOptions options;
    options.generation.maximumOutputTokens =
        std::min(settings_.maxOutputTokens.value_or(probeOutputTokens), probeOutputTokens);
    options.generation.reasoningEffort = "low";
    options.tools = {native_tool_probe::tool()};
    options.forcedTool = std::string(native_tool_probe::toolName);
    DevelopmentJSONArray input{
        DevelopmentJSONObject{{"role", "user"}, {"content", native_tool_probe::instruction(nonce)}}};
    std::string body = TessalOpenAIResponsesWire::request(model, input, settings_, options);

    // The exchange runs before mutex_ is taken; holding the lock across it would stall isVerified
    // for other steps until the server answers.
    TessalOpenAIResponsesOutput output = completion(body, model);
    if (!native_tool_probe::passes(output.message, nonce)) throw ModelProviderError::unsupportedTools();
    // Two steps may probe the same model at once; the second insertion changes nothing.
    std::lock_guard lock(mutex_);
    verifiedToolModels_.insert(model);
}

// Sends one request and turns the reply into a checked output. Usage is reported once, either in
// the first catch or after parsing; a rejected request is the one outcome that reports none.
// Failures of sending, validating and decoding leave through throwNormalizedProviderError.
TessalOpenAIResponsesOutput TessalOpenAIResponsesClient::completion(const std::string& body, const std::string& model) {
    const TessalOpenAIUsageRequest usage = usageRequest(model);
    HttpResponse response;
    try {
        // The inner try gives an oversized body its own provider error first, so that the outer
        // catch handles it like other failures, usage report included.
        try {
            // An error status is refused from its head: none of its body is kept.
            response = session_->send(request(body), maximumResponseBytes, 0);
        } catch (const HttpError& error) {
            if (error.kind() != HttpError::Kind::bodyTooLarge) throw;
            throw ModelProviderError::invalidResponse(TessalModelDataText::oversizedResponse());
        }
        // Inside the try on purpose: a status refused here takes the same path through the usage
        // report and the normalization as a transport failure.
        validate(response);
    } catch (...) {
        std::exception_ptr error = std::current_exception();
        // There is no body to read figures from, so the usage goes out as nullopt.
        if (!isRejectedRequest(error)) reportUsage(usage, std::nullopt);
        throwNormalizedProviderError(error);
    }

    // The usage is reported from whatever JSON came, even when it then fails to decode.
    std::optional<DevelopmentJSONValue> value;
    try {
        // A parse failure just leaves value empty. The error is raised further down, after the
        // usage report, which would otherwise be skipped.
        value = json::parse(response.body).get<DevelopmentJSONValue>();
    } catch (const std::exception&) {
    }
    reportUsage(usage, value);

    try {
        // Checked after the usage report, so a cancelled exchange whose body has arrived is still
        // accounted for.
        task::checkCancellation();
        if (!value) throw DecodingError("", "The data is not valid JSON.");
        TessalOpenAIResponsesDocument document = TessalOpenAIResponsesDocument::decode(*value);
        // completedOutput returns a reference into the local document; the constructor takes its
        // array by value, so the items are copied before the document goes away.
        return TessalOpenAIResponsesOutput(document.completedOutput());
    } catch (...) {
        throwNormalizedProviderError(std::current_exception());
    }
}

// Builds the request body in up to two passes. The first trims the messages by a local estimate
// and needs no extra exchange. If that ends in a contextBudget error, the second bounds the
// messages by bytes alone, asks the server for the token count and builds the request with it.
std::string TessalOpenAIResponsesClient::developmentRequest(const std::string& model,
                                                            const std::vector<DevelopmentMessage>& messages,
                                                            AgentEffort effort,
                                                            const std::vector<DevelopmentToolDefinition>& tools) {
    // A configured limit replaces the one derived from the effort, and the same number is both
    // sent as the output limit and given to the context budget.
    const std::int64_t outputTokens =
        settings_.maxOutputTokens.value_or(std::int64_t{developmentBudget(effort).outputTokens});
    const std::size_t maximumMessageBytes = developmentMessageBudget(model).maximumBytes;
    TessalOpenAIResponsesOptions options;
    options.generation.maximumOutputTokens = outputTokens;
    options.tools = tools;

    Json toolObjects = Json::array();
    for (const DevelopmentToolDefinition& tool : tools) toolObjects.push_back(TessalOpenAIResponsesWire::tool(tool));
    // Tool definitions share the context with the messages, so their size is measured in wire form
    // and handed to the budget.
    const auto toolBytes = static_cast<long long>(json::compactByteCount(toolObjects));
    const TessalDevelopmentContextBudget budget(TessalOpenAIResponsesWire::contextTokens(model, settings_),
                                                outputTokens, toolBytes, static_cast<long long>(maximumMessageBytes));
    const TessalDevelopmentRequestBudget::MessageMeasure measure =
        [&model](const std::vector<DevelopmentMessage>& candidate) {
            // Candidates are measured as the replayed input items that would be sent, not as
            // messages, because replay may give them a different size. The model is captured by
            // reference, so the measure must not outlive this call.
            Json items = Json::array();
            for (const DevelopmentJSONValue& item : TessalOpenAIResponsesReplay::input(candidate, model))
                items.push_back(Json(item));
            return json::compactByteCount(items);
        };

    // Declared outside the try because the fallback needs it: if fitting succeeded and building
    // the request then ran over the budget, the second pass starts from the fitted messages,
    // otherwise from the original ones.
    std::optional<std::vector<DevelopmentMessage>> fitted;
    try {
        fitted = TessalDevelopmentRequestBudget::messages(messages, tools, budget, measure);
        DevelopmentJSONArray input = TessalOpenAIResponsesReplay::input(*fitted, model);
        return TessalOpenAIResponsesWire::request(model, input, settings_, options);
    } catch (const DevelopmentAgentError& error) {
        // Other agent errors are not about size, and counting tokens would not cure them.
        if (!isContextBudget(error)) throw;
    }

    // The estimate counts a byte as a token; let the server measure the input instead.
    std::vector<DevelopmentMessage> bounded =
        TessalDevelopmentRequestBudget::byteBoundedMessages(fitted ? *fitted : messages, maximumMessageBytes, measure);
    // This one input goes into both the count request and the final request. Changing it in
    // between would make the measured count wrong.
    DevelopmentJSONArray input = TessalOpenAIResponsesReplay::input(bounded, model);
    TessalOpenAIResponsesTokenCounter counter{
        session_,
        request(TessalOpenAIResponsesWire::inputTokenCountRequest(model, input, options), "responses/input_tokens")};
    const std::int64_t count = counter.count();
    task::checkCancellation();
    options.measuredInputTokens = count;
    return TessalOpenAIResponsesWire::request(model, input, settings_, options);
}

DevelopmentStep TessalOpenAIResponsesClient::developmentStep(const std::string& model,
                                                             const std::vector<DevelopmentMessage>& messages,
                                                             AgentEffort effort, DevelopmentMode mode) {
    return developmentStep(model, messages, effort, mode, {});
}

// Runs one step: local checks, model verification, request, exchange, then checks of the reply
// against the tools offered. Errors from each stage are normalized by the single catch at the end.
DevelopmentStep TessalOpenAIResponsesClient::developmentStep(
    const std::string& model, const std::vector<DevelopmentMessage>& messages, AgentEffort effort, DevelopmentMode mode,
    const std::vector<DevelopmentExternalTool>& externalTools) {
    try {
        ModelEndpoint::validateModelID(model);
        TessalDevelopmentImageContext::validate(messages);
        // Called for its effect, not its result: it lists the models and runs the probe. A
        // verified model skips both.
        if (!isVerified(model)) developmentModel(model, false, effort);
        if (TessalDevelopmentImageContext::imageCount(messages) > 0) validateImageSupport(model);
        // Thrown outside developmentRequest, so an empty transcript does not set off the
        // server-side count.
        if (messages.empty()) throw DevelopmentAgentError::contextBudget();
        const std::vector<DevelopmentToolDefinition> tools = DevelopmentToolDefinition::available(mode, externalTools);
        const std::vector<DevelopmentMessage> scoped = TessalOpenAIResponsesReplay::scopedMessages(messages, model);
        const std::string body = developmentRequest(model, scoped, effort, tools);
        TessalOpenAIResponsesOutput output = completion(body, model);

        std::set<std::string> offered;
        for (const DevelopmentToolDefinition& tool : tools) offered.insert(tool.function.name);
        // An absent list and an empty one both mean no calls, and then the text is searched for
        // tool markup. When there are native calls the text is not searched.
        const bool hasCalls = output.message.toolCalls && !output.message.toolCalls->empty();
        if (hasCalls) {
            for (const DevelopmentToolCall& call : *output.message.toolCalls) {
                // One name outside the offered set rejects the whole reply, including its other
                // calls. The set depends on mode and externalTools, so a tool known in another
                // mode can still fail here.
                if (offered.count(call.name()) == 0) {
                    throw DevelopmentAgentError::invalidTool(TessalModelDataText::toolUnavailableInMode());
                }
            }
        } else if (hasUnfencedDevelopmentToolMarkup(output.message.content)) {
            throw DevelopmentAgentError::invalidTool(TessalModelDataText::serverPrintedToolMarkup());
        }
        // The returned message carries the raw output items, tied to this model, so that a later
        // step can replay them.
        return DevelopmentStep(output.continuedMessage(model));
    } catch (...) {
        throwNormalizedProviderError(std::current_exception());
    }
}

}  // namespace tessal
