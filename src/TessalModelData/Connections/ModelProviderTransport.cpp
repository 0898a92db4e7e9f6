#include "TessalModelData/Connections/ModelProviderTransport.h"

#include <nlohmann/json.hpp>

#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/Json.h"
#include "Platform/Task.h"
#include "TessalLocalization/TessalModelDataText.h"

namespace tessal {

HttpSessionConfiguration ephemeralSessionConfiguration() { return HttpSessionConfiguration{}; }

std::shared_ptr<HttpClient> modelProviderSession(HttpSessionConfiguration configuration) {
    configuration.requestTimeout = modelProviderRequestTimeout;
    configuration.resourceTimeout = modelProviderResourceTimeout;
    configuration.useSystemProxy = false;
    return std::make_shared<HttpClient>(std::move(configuration));
}

std::exception_ptr normalizedProviderError(std::exception_ptr error) {
    if (!error) return error;
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return std::make_exception_ptr(CancellationError());
    } catch (const HttpError& httpError) {
        if (httpError.kind() == HttpError::Kind::cancelled || task::isCancelled()) {
            return std::make_exception_ptr(CancellationError());
        }
        return std::make_exception_ptr(ModelProviderError::connectionFailed());
    } catch (...) {
        if (task::isCancelled()) return std::make_exception_ptr(CancellationError());
    }
    try {
        std::rethrow_exception(error);
    } catch (const DecodingError&) {
        return std::make_exception_ptr(ModelProviderError::invalidResponse(TessalModelDataText::malformedJSON()));
    } catch (const nlohmann::json::exception&) {
        return std::make_exception_ptr(ModelProviderError::invalidResponse(TessalModelDataText::malformedJSON()));
    } catch (...) {
        return error;
    }
}

void throwNormalizedProviderError(std::exception_ptr error) { std::rethrow_exception(normalizedProviderError(error)); }

}  // namespace tessal
