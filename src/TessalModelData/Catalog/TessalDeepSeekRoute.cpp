/*
 * Decides from a connection's kind and parsed endpoint whether it goes to DeepSeek, and from a
 * fixed name list whether a model's thinking can be switched. The two checks are independent:
 * thinkingSupport knows nothing of the connection, so a caller that needs both must ask both.
 */
#include "TessalModelData/Catalog/TessalDeepSeekRoute.h"

#include <algorithm>
#include <array>

#include "Platform/Text.h"
#include "Platform/URLComponents.h"

namespace tessal {
namespace {

// Entries must be lower-case, because the lookup lower-cases the requested name but not these.
constexpr std::array<std::string_view, 8> thinkingModels{
    "deepseek-flash", "deepseek-v4-flash", "deepseek-v4-flash-vision-exp", "deepseek-v4-pro",
    "deepseek-chat",  "deepseek-reasoner", "deepseek-v4.1-flash-1017",     "deepseek-v4-pro-0813"};

}  // namespace

bool TessalDeepSeekRoute::matches(const ModelConnectionProfile& connection) {
    if (connection.kind != ModelProviderKind::openAICompatible) return false;
    auto url = URLComponents::parse(connection.endpoint);
    if (!url || !url->scheme || !url->host) return false;
    if (text::lowercased(*url->scheme) != "https") return false;
    if (text::lowercased(*url->host) != host) return false;
    if (url->port && *url->port != 443) return false;
    if (url->user || url->password || url->percentEncodedQuery || url->percentEncodedFragment) return false;
    // The path is compared as it stands, so "/V1" or "/v1/models" does not match.
    const std::string& path = url->percentEncodedPath;
    return path.empty() || path == "/" || path == "/v1" || path == "/v1/";
}

TessalModelThinkingSupport TessalDeepSeekRoute::thinkingSupport(std::string_view model) {
    std::string lower = text::lowercased(model);
    bool listed = std::find(thinkingModels.begin(), thinkingModels.end(), lower) != thinkingModels.end();
    return listed ? TessalModelThinkingSupport::boolean() : TessalModelThinkingSupport::unverified();
}

}  // namespace tessal
