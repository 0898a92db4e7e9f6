// Construction, request framing, budgets and the model list of OpenAICompatibleClient.

#include "TessalModelData/Compatible/OpenAICompatibleClient.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "ModelDomain/Basics/AgentEffort.h"
#include "ModelDomain/Chat/TessalImageAttachmentError.h"
#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Development/TessalDevelopmentMessageBudget.h"
#include "ModelDomain/Development/TessalDevelopmentRequestBudget.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/JsonCoding.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "Platform/URLComponents.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/Balances/TessalConnectionBalancePolicy.h"
#include "TessalModelData/Catalog/TessalDeepSeekRoute.h"
#include "TessalModelData/Compatible/TessalCompatibleModelList.h"
#include "TessalModelData/Compatible/TessalOpenAIResponseSpeed.h"
#include "TessalModelData/Connections/ModelConnectionValidation.h"
#include "TessalModelData/Connections/ModelEndpoint.h"
#include "TessalModelData/Connections/ModelProviderTransport.h"

namespace tessal {
namespace {

constexpr std::chrono::seconds kRequestTimeout{60};
constexpr std::int64_t kDefaultContextTokens = 32768;
// An error body is not needed beyond the status for a model list.
constexpr std::size_t kIgnoredErrorBodyBytes = 1024;

// Only the official endpoint reports usage.
bool isOfficialEndpoint(const std::string& endpoint) {
    // Scheme, host and path are compared exactly, so a path of "/v1/" with its trailing slash does
    // not count as official, while an explicit port 443 does.
    auto parts = URLComponents::parse(endpoint);
    if (!parts || parts->scheme != "https" || parts->host != "api.openai.com") return false;
    if (parts->port && *parts->port != 443) return false;
    if (parts->user || parts->password || parts->percentEncodedQuery || parts->percentEncodedFragment) return false;
    return parts->percentEncodedPath == "/v1";
}

// Folds the effort cases into three words: quick gives "low", maximum and ultra give "max", and
// the remaining cases, including one added later, give "high".
const char* deepSeekEffort(AgentEffort effort) {
    switch (effort) {
        case AgentEffort::quick:
            return "low";
        case AgentEffort::maximum:
        case AgentEffort::ultra:
            return "max";
        default:
            return "high";
    }
}

// Turns the throwing check into a yes or no, so that one bad identifier costs models() one entry
// and not the whole list. Exceptions other than ModelProviderError pass through.
bool isListableID(const std::string& id) {
    try {
        ModelEndpoint::validateModelID(id);
        return true;
    } catch (const ModelProviderError&) {
        return false;
    }
}

}  // namespace

// ---------------------------------------------------------------- construction

OpenAICompatibleClient::OpenAICompatibleClient(const ModelConnectionProfile& connection,
                                               const std::optional<std::string>& apiKey,
                                               HttpSessionConfiguration configuration,
                                               TessalOpenAIUsageHandler usageHandler) {
    // Kind, endpoint and key are checked before the session is created, and the profile is moved
    // into connection_ only after its kind and endpoint have been read.
    ModelConnectionProfile profile = validated(connection);
    if (profile.kind != ModelProviderKind::openAICompatible) throw ModelProviderError::invalidEndpoint();
    endpoint_ = ModelEndpoint::validated(profile.endpoint, ModelProviderKind::openAICompatible);
    connection_ = std::move(profile);
    apiKey_ = validatedModelAPIKey(apiKey);
    // A handler for another endpoint is dropped here. request() later takes the mere presence of
    // usageHandler_ as the sign to ask for usage figures, so this line is what keeps that option
    // away from other servers.
    if (usageHandler && isOfficialEndpoint(endpoint_)) usageHandler_ = std::move(usageHandler);
    session_ = modelProviderSession(std::move(configuration));
}

OpenAICompatibleClient::OpenAICompatibleClient(const ModelConnectionProfile& connection,
                                               const std::optional<std::string>& apiKey,
                                               TessalOpenAIUsageHandler usageHandler)
    : OpenAICompatibleClient(connection, apiKey, ephemeralSessionConfiguration(), std::move(usageHandler)) {}

OpenAICompatibleClient::~OpenAICompatibleClient() {
    if (session_) session_->cancelAll();
}

std::shared_ptr<ModelProvider> OpenAICompatibleClient::make(const ModelConnectionProfile& connection,
                                                            const std::optional<std::string>& apiKey,
                                                            const HttpSessionConfiguration& configuration,
                                                            TessalOpenAIUsageHandler usageHandler) {
    return std::make_shared<OpenAICompatibleClient>(connection, apiKey, configuration, std::move(usageHandler));
}

// ---------------------------------------------------------------- state

bool OpenAICompatibleClient::isVerified(const std::string& model) const {
    std::lock_guard lock(mutex_);
    return verifiedToolModels_.count(model) > 0;
}

void OpenAICompatibleClient::markVerified(const std::string& model) {
    std::lock_guard lock(mutex_);
    verifiedToolModels_.insert(model);
}

bool OpenAICompatibleClient::usesCompletionTokenLimit() const {
    std::lock_guard lock(mutex_);
    return usesCompletionTokenLimit_;
}

// Once set, the flag makes later requests of this client, whatever their model, carry
// max_completion_tokens in place of max_tokens.
void OpenAICompatibleClient::switchToCompletionTokenLimit() {
    std::lock_guard lock(mutex_);
    usesCompletionTokenLimit_ = true;
}

// ---------------------------------------------------------------- requests

HttpRequest OpenAICompatibleClient::request(std::string_view path) const {
    // The POST overload starts from this request and replaces the method. The path must come
    // without a leading slash, since one is added here: "models" after an endpoint ending in "/v1"
    // gives "/v1/models".
    HttpRequest request;
    request.method = "GET";
    request.url = endpoint_ + "/" + std::string(path);
    request.headers.emplace_back("Accept", "application/json");
    if (apiKey_) request.headers.emplace_back("Authorization", "Bearer " + *apiKey_);
    request.timeout = kRequestTimeout;
    return request;
}

HttpRequest OpenAICompatibleClient::request(std::string_view path, const TessalCompatibleChatRequest& body) const {
    HttpRequest request = this->request(path);
    request.method = "POST";
    request.headers.emplace_back("Content-Type", "application/json");
    Json object = Json(body);
    if (object.is_object()) {
        if (TessalConnectionBalancePolicy::support(connection_) == TessalConnectionBalanceSupport::dashboardOnly) {
            auto model = object.find("model");
            if (model != object.end() && model->is_string()) {
                object["service_tier"] = TessalOpenAIResponseSpeed::serviceTier(settings(), model->get<std::string>());
            }
        }
        // Usage is asked for only on streamed requests, the ones for which the OpenAI chat API
        // accepts stream_options.
        auto stream = object.find("stream");
        if (usageHandler_ && stream != object.end() && stream->is_boolean() && stream->get<bool>()) {
            object["stream_options"] = Json{{"include_usage", true}};
        }
        // The value moves from one key to the other, so a limit of 4096 stays 4096 and the two
        // keys are not sent together.
        if (usesCompletionTokenLimit()) {
            auto maxTokens = object.find("max_tokens");
            if (maxTokens != object.end()) {
                Json value = *maxTokens;
                object.erase("max_tokens");
                object["max_completion_tokens"] = std::move(value);
            }
        }
    }
    request.body = json::writeCompact(object);
    return request;
}

// Tells from an error body whether the server rejected max_tokens in favour of
// max_completion_tokens. A body that is not JSON with a text at error.message gives false, so an
// HTML error page is simply no match.
bool OpenAICompatibleClient::requestsCompletionTokenLimit(std::string_view body) {
    std::optional<DevelopmentJSONValue> value;
    try {
        value = json::decode<DevelopmentJSONValue>(json::parse(body));
    } catch (const std::exception&) {
        return false;
    }
    const auto* root = value->objectValue();
    if (root == nullptr) return false;
    auto error = root->find("error");
    if (error == root->end() || error->second.objectValue() == nullptr) return false;
    auto message = error->second.objectValue()->find("message");
    if (message == error->second.objectValue()->end() || message->second.stringValue() == nullptr) return false;
    std::string lowered = text::lowercased(*message->second.stringValue());
    auto contains = [&](std::string_view part) { return lowered.find(part) != std::string::npos; };
    // Both names must appear; "max_tokens" is not a substring of "max_completion_tokens", so one
    // mention cannot satisfy both tests. "Unsupported parameter: 'max_tokens'. Use
    // 'max_completion_tokens' instead." passes, as the text was lower-cased first.
    return contains("max_tokens") && contains("max_completion_tokens") &&
           (contains("unsupported") || contains("not supported") || contains("use 'max_completion_tokens'"));
}

// Rethrows the stored exception to inspect its type, so error must not be null. Status 400 or 422
// counts as a rejection; 408, a request timeout, and 500, a server failure, do not.
bool OpenAICompatibleClient::isRejectedUsageRequest(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const ModelProviderError& providerError) {
        return providerError.kind() == ModelProviderError::Kind::http && providerError.status() >= 400 &&
               providerError.status() <= 499 && providerError.status() != 408;
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------- budgets

TessalDevelopmentContextBudget OpenAICompatibleClient::requestedBudget(
    const std::optional<TessalDeepSeekModelBudget>& limits, AgentEffort effort) const {
    std::int64_t defaultContext = kDefaultContextTokens;
    long long largestMessage = static_cast<long long>(TessalDevelopmentMessageBudget::standard.maximumBytes);
    if (limits) {
        defaultContext = limits->contextTokens;
        largestMessage = static_cast<long long>(TessalDeepSeekModelBudget::developmentMessages().maximumBytes);
    } else {
        settings().validated();
    }
    // Values set on the connection win over the defaults. With none set, the context is 1,048,576
    // tokens for a model with published limits and 32,768 otherwise, while the output falls back
    // to the effort's budget in both cases.
    std::int64_t context = settings().contextTokens.value_or(defaultContext);
    std::int64_t output = settings().maxOutputTokens.value_or(std::int64_t{developmentBudget(effort).outputTokens});
    return TessalDevelopmentContextBudget(context, output, std::nullopt, largestMessage);
}

// Works out how many output tokens still fit beside the prompt. The prompt is estimated, not
// tokenised: each byte of compact JSON counts as one token, plus a fixed overhead. With a context
// of 32768, an estimate of 30000 and an output budget of 4096 the result is 2768; a minimum of
// 3000 would throw instead.
std::int64_t OpenAICompatibleClient::outputBudget(const std::vector<TessalCompatibleMessage>& messages,
                                                  const std::vector<DevelopmentToolDefinition>& tools,
                                                  const TessalDevelopmentContextBudget& budget, std::int64_t minimum) {
    std::int64_t images = 0;
    Json withoutImages = Json::array();
    for (const auto& message : messages) {
        if (message.images) images += static_cast<std::int64_t>(message.images->size());
        // Images are removed from a copy and charged at a flat rate each, so their size in bytes
        // does not enter the estimate.
        TessalCompatibleMessage plain = message;
        plain.images.reset();
        withoutImages.push_back(Json(plain));
    }
    Json toolList = Json::array();
    for (const auto& tool : tools) toolList.push_back(Json(tool));
    std::int64_t estimate = static_cast<std::int64_t>(json::compactByteCount(withoutImages)) +
                            static_cast<std::int64_t>(json::compactByteCount(toolList)) +
                            TessalDevelopmentRequestBudget::requestOverheadTokens +
                            static_cast<std::int64_t>(TessalImageAttachment::estimatedContextTokens) * images;
    std::int64_t result = std::min<std::int64_t>(budget.contextTokens - estimate, budget.outputTokens);
    if (result < minimum) throw DevelopmentAgentError::contextBudget();
    return result;
}

TessalCompatibleChatRequest OpenAICompatibleClient::configured(TessalCompatibleChatRequest request, AgentEffort effort,
                                                               bool isProbe) const {
    if (!TessalDeepSeekRoute::matches(connection_)) return request;
    // A probe ignores the connection's settings, so its outcome does not vary with the thinking
    // choice made there.
    ModelSettings considered = isProbe ? ModelSettings{} : settings();
    bool enabled = considered.thinking.value_or(true);
    // Thinking counts as on unless the settings switch it off, and while it is on no temperature
    // is sent. The effort word is filled in either way.
    if (enabled) request.temperature.reset();
    request.deepSeek = TessalDeepSeekRequestConfiguration{enabled, deepSeekEffort(effort)};
    return request;
}

TessalDevelopmentMessageBudget OpenAICompatibleClient::developmentMessageBudget(const std::string& model) const {
    if (TessalDeepSeekModelBudget::published(connection_, model))
        return TessalDeepSeekModelBudget::developmentMessages();
    return TessalDevelopmentMessageBudget::standard;
}

// ---------------------------------------------------------------- models

std::vector<LocalModel> OpenAICompatibleClient::models() {
    try {
        HttpResponse response;
        try {
            response = session_->send(request("models"), maximumModelListBytes, kIgnoredErrorBodyBytes);
        } catch (const HttpError& error) {
            // Only the oversized body gets its own message; the bare throw passes other transport
            // errors to the outer handler.
            if (error.kind() != HttpError::Kind::bodyTooLarge) throw;
            throw ModelProviderError::invalidResponse(TessalModelDataText::responseTooLarge());
        }
        // A cancellation that arrived while the request ran stops here, before the body is parsed
        // or the stored capabilities change.
        task::checkCancellation();
        // These statuses are taken to mean that the server offers no model list, so they are
        // reported apart from other failures and must be tested before the general range check.
        if (response.status == 404 || response.status == 405 || response.status == 501) {
            throw ModelProviderError::modelListUnavailable();
        }
        if (response.status < 200 || response.status > 299) throw ModelProviderError::http(response.status);
        auto list = json::decode<TessalCompatibleModelList>(json::parse(response.body));

        std::vector<LocalModel> taken;
        std::set<std::string> seen;
        for (auto& entry : list.data) {
            // The first of several equal identifiers wins; later ones are dropped with their
            // metadata.
            if (!isListableID(entry.id) || !seen.insert(entry.id).second) continue;
            LocalModel model;
            model.name = entry.id;
            model.parameterSize = entry.parameterSize;
            model.quantization = entry.quantization;
            model.capabilities = entry.capabilities;
            taken.push_back(std::move(model));
        }
        std::stable_sort(taken.begin(), taken.end(), [](const LocalModel& a, const LocalModel& b) {
            return text::compareNumeric(a.name, b.name) < 0;
        });
        std::map<std::string, std::vector<std::string>> capabilities;
        for (const auto& model : taken) {
            // Models that report no capabilities are left out, which validateImageSupport reads as
            // unknown.
            if (model.capabilities) capabilities[model.name] = *model.capabilities;
        }
        {
            // The map is built before the lock is taken and replaces the old one whole, so a
            // reader sees either the old state or the new one, and a vanished model leaves no
            // entry behind.
            std::lock_guard lock(mutex_);
            knownModelCapabilities_ = std::move(capabilities);
        }
        return taken;
    } catch (...) {
        // Errors raised above, cancellation included, leave through this call. No return follows
        // it, so it has to throw.
        throwNormalizedProviderError(std::current_exception());
    }
}

// Refuses only on evidence: a model passes when models() has not stored a list yet, did not list
// it or got an empty list for it. A stored list such as "tools" without "vision" throws.
void OpenAICompatibleClient::validateImageSupport(const std::string& model) const {
    std::lock_guard lock(mutex_);
    auto found = knownModelCapabilities_.find(model);
    if (found == knownModelCapabilities_.end() || found->second.empty()) return;
    if (std::find(found->second.begin(), found->second.end(), "vision") == found->second.end()) {
        throw TessalImageAttachmentError(TessalImageAttachmentError::Kind::visionUnsupported);
    }
}

}  // namespace tessal
