/*
 * Defines one website by the host of its seed address and brings page addresses into a single
 * comparable form. The constructor throws for a seed the policy refuses, whereas
 * canonicalPageURL() answers nullopt for refused or foreign addresses.
 */
#include "TessalCore/Web/TessalWebsiteScope.h"

#include "Platform/Text.h"
#include "Platform/URLComponents.h"
#include "TessalCore/Web/TessalWebError.h"
#include "TessalCore/Web/TessalWebURLPolicy.h"

namespace tessal {
namespace {

constexpr std::size_t maximumURLBytes = 2048;

}  // namespace

std::string TessalWebsiteScope::canonicalURL(std::string_view url) {
    if (url.size() > maximumURLBytes) throw TessalWebError(TessalWebError::Kind::unsafeURL);
    std::string validated = TessalWebURLPolicy::validated(url);
    auto components = URLComponents::parse(validated);
    if (!components || !components->host) throw TessalWebError(TessalWebError::Kind::unsafeURL);
    components->percentEncodedPath = removingDotSegments(components->percentEncodedPath);
    components->scheme = "https";
    components->host = TessalWebURLPolicy::host(validated);
    // Nothing is lost here, because validated() admits only 443 or no port.
    components->port.reset();
    if (components->percentEncodedPath.empty()) components->percentEncodedPath = "/";
    return components->string();
}

TessalWebsiteScope::TessalWebsiteScope(std::string_view seedURL) {
    seedURL_ = canonicalURL(seedURL);
    host_ = TessalWebURLPolicy::host(seedURL_);
    URLComponents root;
    root.scheme = "https";
    root.host = host_;
    root.percentEncodedPath = "/";
    rootURL_ = root.string();
}

std::optional<std::string> TessalWebsiteScope::canonicalPageURL(std::string_view url) const {
    try {
        std::string canonical = canonicalURL(url);
        if (TessalWebURLPolicy::host(canonical) != host_) return std::nullopt;
        return canonical;
    } catch (const TessalWebError&) {
        return std::nullopt;
    }
}

std::optional<std::string> TessalWebsiteScope::canonicalPageURL(std::string_view reference,
                                                                std::string_view baseURL) const {
    std::string trimmed = text::trimmed(reference);
    if (trimmed.empty()) return std::nullopt;
    auto resolved = resolvedReference(trimmed, baseURL);
    if (!resolved) return std::nullopt;
    // The resolved address goes through the overload above, so relative references meet the same
    // length, policy and host checks.
    return canonicalPageURL(resolved->string());
}

}  // namespace tessal
