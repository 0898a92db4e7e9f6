/*
 * Classifies a profile by its parsed endpoint and provider kind, without sending anything. The
 * checks run from general to specific: malformed or decorated addresses drop out first, then
 * loopback hosts are recognised, and the remote providers are matched last.
 */
#include "TessalModelData/Balances/TessalConnectionBalancePolicy.h"

#include "Platform/Text.h"
#include "Platform/URLComponents.h"

namespace tessal {

TessalConnectionBalanceSupport TessalConnectionBalancePolicy::support(const ModelConnectionProfile& connection) {
    using Support = TessalConnectionBalanceSupport;
    std::string endpoint = text::trimmed(connection.endpoint);
    if (endpoint.empty() || endpoint.size() > 2'048 || text::containsControlCharacters(endpoint)) {
        return Support::unsupported;
    }
    auto url = URLComponents::parse(endpoint);
    if (!url || !url->scheme || !url->host) {
        return Support::unsupported;
    }
    std::string scheme = text::lowercased(*url->scheme);
    std::string host = text::lowercased(*url->host);
    if (url->user || url->password || url->percentEncodedQuery || url->percentEncodedFragment) {
        return Support::unsupported;
    }
    if ((host == "localhost" || host == "127.0.0.1" || host == "::1" || host == "[::1]") &&
        (scheme == "https" || scheme == "http")) {
        return Support::local;
    }
    if (connection.kind != ModelProviderKind::openAICompatible) {
        return Support::unsupported;
    }
    if (scheme != "https" || (url->port && *url->port != 443)) {
        return Support::unsupported;
    }
    const std::string& path = url->percentEncodedPath;
    bool versionPath = path.empty() || path == "/" || path == "/v1" || path == "/v1/";
    if (host == "api.deepseek.com" && versionPath) {
        return Support::deepSeek;
    }
    if (host == "openrouter.ai" && (path == "/api/v1" || path == "/api/v1/")) {
        return Support::openRouter;
    }
    if (host == "api.openai.com" && versionPath) {
        return Support::dashboardOnly;
    }
    return Support::unsupported;
}

}  // namespace tessal
