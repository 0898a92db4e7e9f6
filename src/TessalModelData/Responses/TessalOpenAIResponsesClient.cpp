/*
 * Sets up the client and holds the helpers its requests share. The constructor checks the profile,
 * endpoint, sampling settings and key before it creates the session and the discovery client. A
 * request then goes through request for the POST, validate for the response head, and usageRequest
 * and reportUsage for the accounting before and after the transfer. isRejectedRequest decides
 * whether a failed request still needs a usage event.
 */
#include "TessalModelData/Responses/TessalOpenAIResponsesClient.h"

#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/Date.h"
#include "Platform/Task.h"
#include "Platform/URLComponents.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/Compatible/TessalOpenAIUsageDecoding.h"
#include "TessalModelData/Connections/ModelConnectionValidation.h"
#include "TessalModelData/Connections/ModelEndpoint.h"
#include "TessalModelData/Connections/ModelProviderTransport.h"
#include "TessalModelData/Responses/TessalOpenAIResponsesModelBudget.h"
#include "TessalModelData/Responses/TessalOpenAIResponsesRoute.h"

namespace tessal {
namespace {

// The official base URL, seen as endpoint validation normalized it.
bool isOfficialEndpoint(const std::string& endpoint) {
    auto url = URLComponents::parse(endpoint);
    if (!url || url->scheme != "https" || url->host != TessalOpenAIResponsesRoute::host) return false;
    // A URL without a port passes, because https already implies 443.
    if (url->port && *url->port != 443) return false;
    // The comparison is exact, so "/v1/" or a longer path is refused unless endpoint validation
    // has already reduced it to "/v1".
    return url->percentEncodedPath == "/v1";
}

}  // namespace

std::shared_ptr<OpenAICompatibleClient> makeResponsesDiscovery(const ModelConnectionProfile& profile,
                                                               const std::optional<std::string>& apiKey,
                                                               const HttpSessionConfiguration& configuration);

TessalOpenAIResponsesClient::TessalOpenAIResponsesClient(const ModelConnectionProfile& connection,
                                                         const std::optional<std::string>& apiKey,
                                                         HttpSessionConfiguration configuration,
                                                         TessalOpenAIUsageHandler usageHandler) {
    // The checks work on the validated copy, and the members are filled only after the endpoint
    // and sampling checks have passed.
    ModelConnectionProfile profile = validated(connection);
    std::string url = ModelEndpoint::validated(profile.endpoint, ModelProviderKind::openAICompatible);
    if (profile.kind != ModelProviderKind::openAICompatible || !isOfficialEndpoint(url)) {
        throw ModelProviderError::invalidEndpoint();
    }
    if (profile.settings.temperature || profile.settings.topP) {
        throw ModelProviderError::invalidSettings(TessalModelDataText::openAIManagedSampling());
    }
    // The URL is moved only now because the official-endpoint check above still needed it. request
    // later appends its path to this value.
    endpoint_ = std::move(url);
    settings_ = profile.settings;
    connectionID_ = profile.id;
    usageHandler_ = std::move(usageHandler);
    apiKey_ = validatedModelAPIKey(apiKey);
    session_ = modelProviderSession(configuration);
    // Model lists never report usage: the discovery client has no handler.
    discovery_ = makeResponsesDiscovery(profile, apiKey, configuration);
}

TessalOpenAIResponsesClient::TessalOpenAIResponsesClient(const ModelConnectionProfile& connection,
                                                         const std::optional<std::string>& apiKey,
                                                         TessalOpenAIUsageHandler usageHandler)
    : TessalOpenAIResponsesClient(connection, apiKey, ephemeralSessionConfiguration(), std::move(usageHandler)) {}

TessalOpenAIResponsesClient::~TessalOpenAIResponsesClient() {
    // Wakes operations that are still blocked on a transfer of this session.
    if (session_) session_->cancelAll();
}

std::shared_ptr<ModelProvider> TessalOpenAIResponsesClient::make(const ModelConnectionProfile& connection,
                                                                 const std::optional<std::string>& apiKey,
                                                                 const HttpSessionConfiguration& configuration,
                                                                 TessalOpenAIUsageHandler usageHandler) {
    return std::make_shared<TessalOpenAIResponsesClient>(connection, apiKey, configuration, std::move(usageHandler));
}

TessalDevelopmentMessageBudget TessalOpenAIResponsesClient::developmentMessageBudget(const std::string& model) const {
    return TessalOpenAIResponsesModelBudget::developmentMessages(model);
}

HttpRequest TessalOpenAIResponsesClient::request(std::string body, std::string_view path) const {
    HttpRequest request;
    request.method = "POST";
    // The slash is added here, so path must come without a leading one: "responses" gives
    // ".../v1/responses".
    request.url = endpoint_ + "/" + std::string(path);
    request.headers = {{"Accept", "application/json"}, {"Content-Type", "application/json"}};
    // Without a key the header is left out entirely, not sent empty.
    if (apiKey_) request.headers.emplace_back("Authorization", "Bearer " + *apiKey_);
    request.body = std::move(body);
    request.timeout = std::chrono::duration_cast<std::chrono::milliseconds>(requestTimeout);
    return request;
}

void TessalOpenAIResponsesClient::validate(const HttpResponseHead& head) {
    // Cancellation is tested before the status, so a cancelled task ends as cancelled even when
    // the server answered with an error.
    task::checkCancellation();
    if (head.status >= 200 && head.status <= 299) return;
    if (head.status <= 0) throw ModelProviderError::invalidResponse(TessalModelDataText::missingHTTPResponse());
    throw ModelProviderError::http(head.status);
}

bool TessalOpenAIResponsesClient::isRejectedRequest(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const ModelProviderError& providerError) {
        int status = providerError.status();
        // 400 or 429 counts as rejected. 408 and 500 do not, since the server may have begun work
        // that is billed.
        return providerError.kind() == ModelProviderError::Kind::http && status >= 400 && status <= 499 &&
               status != 408;
    } catch (...) {
        // Any other error, such as a cancellation or a broken transfer, says nothing about whether
        // the server did work, so it does not count as a rejection.
        return false;
    }
}

TessalOpenAIUsageRequest TessalOpenAIResponsesClient::usageRequest(const std::string& model) const {
    // Each call draws a new id and the current time, so it is made once per request, before
    // sending, and the result is kept for reportUsage.
    return TessalOpenAIUsageRequest{Uuid::random(), Date::now(), model};
}

void TessalOpenAIResponsesClient::reportUsage(const TessalOpenAIUsageRequest& usage,
                                              const std::optional<DevelopmentJSONValue>& response) const {
    if (!usageHandler_) return;
    TessalOpenAIUsageEvent event;
    event.connectionID = connectionID_;
    event.requestID = usage.id;
    event.startedAt = usage.startedAt;
    // Without a response object the model name kept in usage still identifies the request. An
    // unset response speed is reported as standard.
    event.observation = TessalOpenAIUsageDecoding::observation(
        response, usage.model, false, settings_.responseSpeed.value_or(TessalResponseSpeed::standard));
    usageHandler_(event);
}

}  // namespace tessal
