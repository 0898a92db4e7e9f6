#pragma once

#include <array>
#include <string_view>

#include "ModelDomain/Connections/ModelConnectionProfile.h"
#include "ModelDomain/Providers/TessalModelThinkingSupport.h"

namespace tessal {

// Recognises DeepSeek connections (OpenAI-compatible connections to the DeepSeek API).
struct TessalDeepSeekRoute {
    static constexpr std::string_view host = "api.deepseek.com";
    static constexpr const char* endpoint = "https://api.deepseek.com/v1";
    static constexpr const char* defaultModel = "deepseek-flash";
    // Offered in the connection editor, in this order.
    static constexpr std::array<std::string_view, 2> models{"deepseek-flash", "deepseek-v4-pro"};

    // Kind openAICompatible; https on the DeepSeek host (any letter case); no port or
    // 443; no user, password, query or fragment; path "", "/", "/v1" or "/v1/".
    static bool matches(const ModelConnectionProfile& connection);
    // `boolean` for the models whose thinking can be switched (name lower-cased, not
    // trimmed), `unverified` otherwise.
    static TessalModelThinkingSupport thinkingSupport(std::string_view model);
};

}  // namespace tessal
