/*
 * Builds HTTP sessions with the provider time-outs and sorts request failures into a small set of
 * errors. Classification comes first and decides between cancellation and transport; only what is
 * left is examined for decoding errors. Cancellation of the current task outranks the error's own
 * type.
 */
#include "TessalModelData/Connections/ModelProviderTransport.h"

#include <nlohmann/json.hpp>

#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/Json.h"
#include "Platform/Task.h"
#include "TessalLocalization/TessalModelDataText.h"

namespace tessal {

HttpSessionConfiguration ephemeralSessionConfiguration() { return HttpSessionConfiguration{}; }

std::shared_ptr<HttpClient> modelProviderSession(HttpSessionConfiguration configuration) {
    // Overwrites these three values whatever the caller set; the configuration is a copy, so the
    // caller's stays as it was.
    configuration.requestTimeout = modelProviderRequestTimeout;
    configuration.resourceTimeout = modelProviderResourceTimeout;
    configuration.useSystemProxy = false;
    return std::make_shared<HttpClient>(std::move(configuration));
}

ProviderFailureKind providerFailureKind(std::exception_ptr error) {
    // Rethrowing is how the type behind an exception_ptr is found, so `error` must not be null.
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return ProviderFailureKind::cancelled;
    } catch (const HttpError& httpError) {
        // A request cut short by cancelling the task may surface as an ordinary HTTP failure,
        // which must not read as a lost connection.
        if (httpError.kind() == HttpError::Kind::cancelled || task::isCancelled())
            return ProviderFailureKind::cancelled;
        return ProviderFailureKind::transport;
    } catch (...) {
        return task::isCancelled() ? ProviderFailureKind::cancelled : ProviderFailureKind::other;
    }
}

std::exception_ptr normalizedProviderError(std::exception_ptr error) {
    if (!error) return error;
    switch (providerFailureKind(error)) {
        case ProviderFailureKind::cancelled:
            return std::make_exception_ptr(CancellationError());
        case ProviderFailureKind::transport:
            return std::make_exception_ptr(ModelProviderError::connectionFailed());
        case ProviderFailureKind::other:
            break;
    }
    // Reached only for `other`, so a decoding error in a cancelled task has already become a
    // cancellation.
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
