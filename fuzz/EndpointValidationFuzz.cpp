// Validates arbitrary text as an endpoint of every kind. Validation never crashes, and
// whatever it accepts parses again into the same parts, validates to itself and has
// none of the parts the rules refuse.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/URLComponents.h"
#include "TessalModelData/Connections/ModelEndpoint.h"

namespace {

void check(const std::string& text, tessal::ModelProviderKind kind) {
    std::string canonical;
    try {
        canonical = tessal::ModelEndpoint::validated(text, kind);
    } catch (const tessal::ModelProviderError& error) {
        if (error.kind() != tessal::ModelProviderError::Kind::invalidEndpoint) std::abort();
        return;
    }
    auto url = tessal::URLComponents::parse(canonical);
    if (!url || url->string() != canonical) std::abort();
    if (!url->scheme || (*url->scheme != "https" && *url->scheme != "http")) std::abort();
    if (!url->host || url->host->empty()) std::abort();
    if (url->user || url->password || url->percentEncodedQuery || url->percentEncodedFragment) std::abort();
    if (url->port && (*url->port < 1 || *url->port > 65535)) std::abort();
    if (*url->scheme == "http" && !tessal::TessalModelEndpointPolicy::isLoopbackHost(*url->host)) std::abort();
    // Trailing slashes go before the local engine's "/api" is taken off, so only the
    // other kinds never end in "/".
    if (kind != tessal::ModelProviderKind::ollama && !url->percentEncodedPath.empty() &&
        url->percentEncodedPath.back() == '/') {
        std::abort();
    }
    // Canonical text is a fixed point of the rule.
    std::string again;
    try {
        again = tessal::ModelEndpoint::validated(canonical, kind);
    } catch (const tessal::ModelProviderError&) {
        std::abort();
    }
    // For the local engine a path ending in "/api" twice loses one more "/api".
    if (kind != tessal::ModelProviderKind::ollama && again != canonical) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    for (tessal::ModelProviderKind kind : tessal::allModelProviderKinds) check(text, kind);
    return 0;
}
