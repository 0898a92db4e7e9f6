/*
 * Accepts a service configuration only if its endpoint and schema version equal the built-in
 * values. decode extracts the two fields from the JSON text and hands them to make, which applies
 * the rule through isAcceptable.
 */
#include "TessalCore/Credentials/TessalLocalAuthConfiguration.h"

#include <nlohmann/json.hpp>

#include "Platform/URLComponents.h"
#include "TessalCore/Credentials/TessalLocalAuthError.h"
#include "TessalCore/Credentials/TessalLocalAuthServiceValues.h"
#include "TessalCore/Credentials/TessalLocalAuthWireKeys.h"

namespace tessal {

// The endpoint is compared as text, so even an added trailing slash is refused.
bool TessalLocalAuthConfiguration::isAcceptable() const {
    return schemaVersion == local_auth::schemaVersion && endpoint == local_auth::endpoint;
}

TessalLocalAuthConfiguration TessalLocalAuthConfiguration::make(std::string_view endpoint, std::int64_t schemaVersion) {
    auto url = URLComponents::parse(endpoint);
    if (!url || !url->scheme) throw TessalLocalAuthError(TessalLocalAuthError::Kind::invalidConfiguration);
    TessalLocalAuthConfiguration configuration{schemaVersion, std::string(endpoint)};
    if (!configuration.isAcceptable()) throw TessalLocalAuthError(TessalLocalAuthError::Kind::invalidConfiguration);
    return configuration;
}

TessalLocalAuthConfiguration TessalLocalAuthConfiguration::decode(std::string_view text) {
    std::int64_t schemaVersion = 0;
    std::string endpoint;
    // A DecodingError from parsing or from either field becomes invalidConfiguration, so callers
    // see one error for bad JSON and for refused values.
    try {
        Json object = local_auth::convertedFromSnakeCase(json::parse(text));
        schemaVersion = json::requiredInt(object, "schemaVersion");
        endpoint = json::requiredString(object, "endpoint");
    } catch (const DecodingError&) {
        throw TessalLocalAuthError(TessalLocalAuthError::Kind::invalidConfiguration);
    }
    return make(endpoint, schemaVersion);
}

}  // namespace tessal
