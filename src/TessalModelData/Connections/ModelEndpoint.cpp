/*
 * Turns what a user typed as an endpoint into one canonical URL text, and checks model identifiers
 * and API keys before use. An endpoint is trimmed, parsed, tested part by part, rewritten and then
 * parsed again to prove the result. Failed checks throw, so a returned value has passed them all.
 */
#include "TessalModelData/Connections/ModelEndpoint.h"

#include <algorithm>

#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/Text.h"
#include "Platform/URLComponents.h"
#include "TessalLocalization/TessalModelDataText.h"

namespace tessal {
namespace {

// Never returns, so the code after a failed check may dereference the optional it tested.
[[noreturn]] void invalidEndpoint() { throw ModelProviderError::invalidEndpoint(); }

}  // namespace

bool TessalModelEndpointPolicy::isLoopbackHost(std::string_view lowercasedHost) {
    return std::find(loopbackHosts.begin(), loopbackHosts.end(), lowercasedHost) != loopbackHosts.end();
}

bool TessalModelEndpointPolicy::isLocalOllamaHost(std::string_view lowercasedHost) {
    return std::find(localOllamaHosts.begin(), localOllamaHosts.end(), lowercasedHost) != localOllamaHosts.end();
}

std::string ModelEndpoint::validated(std::string_view endpoint, ModelProviderKind kind) {
    std::string trimmed = text::trimmed(endpoint);
    // Counts graphemes of the trimmed text, unlike the model and key limits, which count bytes.
    if (trimmed.empty() || text::graphemeCount(trimmed) > maximumEndpointCharacters) invalidEndpoint();
    if (text::containsControlCharacters(trimmed)) invalidEndpoint();

    auto parsed = URLComponents::parse(trimmed);
    if (!parsed) invalidEndpoint();
    URLComponents url = *parsed;

    if (!url.scheme) invalidEndpoint();
    std::string scheme = text::lowercased(*url.scheme);
    if (!url.host || url.host->empty()) invalidEndpoint();
    // The loopback list is compared exactly, so "LOCALHOST" matches only after this step.
    std::string host = text::lowercased(*url.host);
    // Presence counts: a bare "?" or "#" is an empty query or fragment.
    if (url.user || url.password || url.percentEncodedQuery || url.percentEncodedFragment) invalidEndpoint();
    if (url.port && (*url.port < 1 || *url.port > 65535)) invalidEndpoint();
    if (scheme == "http") {
        if (!TessalModelEndpointPolicy::isLoopbackHost(host)) invalidEndpoint();
    } else if (scheme != "https") {
        invalidEndpoint();
    }

    // Must run on the encoded path: once decoded, an encoded slash looks like a separator.
    // Lower-casing catches both "%2F" and "%2f".
    if (text::lowercased(url.percentEncodedPath).find("%2f") != std::string::npos) invalidEndpoint();
    auto decodedPath = url.path();
    if (!decodedPath) invalidEndpoint();
    // Works on the decoded path, so a dot segment written as "%2e%2e" is refused too.
    for (const std::string& piece : text::split(*decodedPath, "/")) {
        if (piece == "." || piece == "..") invalidEndpoint();
    }

    url.scheme = scheme;
    url.host = host;
    std::string& path = url.percentEncodedPath;
    while (!path.empty() && path.back() == '/') path.pop_back();
    if (kind == ModelProviderKind::ollama) {
        if (text::endsWith(path, "/api")) path.erase(path.size() - 4);
    } else if (path.empty()) {
        path = "/v1";
    }

    std::string canonical = url.string();
    // The result must stand on its own as a URL with the same parts.
    auto reparsed = URLComponents::parse(canonical);
    if (!reparsed || *reparsed != url) invalidEndpoint();
    return canonical;
}

void ModelEndpoint::validateModelID(std::string_view model) {
    if (model.empty() || model.size() > maximumModelIDBytes) throw ModelProviderError::invalidModel();
    // Checked before the text is split into scalars below.
    if (!text::isValidUtf8(model)) throw ModelProviderError::invalidModel();
    for (char32_t scalar : text::scalars(model)) {
        if (text::isWhitespace(scalar) || text::isControl(scalar)) throw ModelProviderError::invalidModel();
    }
}

std::optional<std::string> validatedModelAPIKey(const std::optional<std::string>& apiKey) {
    if (!apiKey) return std::nullopt;
    std::string trimmed = text::trimmed(*apiKey);
    // Blank is decided before the limits, so even a very long run of spaces counts as no key.
    if (trimmed.empty()) return std::nullopt;
    // Tests the untrimmed key: 8,190 bytes plus three trailing spaces make 8,193 and fail.
    if (apiKey->size() > maximumModelAPIKeyBytes || !text::isValidUtf8(*apiKey) ||
        text::containsControlCharacters(*apiKey)) {
        throw ModelProviderError::invalidSettings(TessalModelDataText::apiKeyUnsupportedCharacters());
    }
    return trimmed;
}

}  // namespace tessal
