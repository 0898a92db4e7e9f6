#pragma once

// The engine's "show" request and answer.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ModelDomain/Development/DevelopmentJSONValue.h"
#include "Platform/Json.h"

namespace tessal {

struct TessalOllamaModelShowRequest {
    std::string model;
    bool verbose = false;
    Json toJson() const;  // {"model", "verbose"}
};

struct TessalOllamaModelShowResponse {
    // One advertised thinking value: a Boolean or a level text.
    struct ThinkingValue {
        std::variant<bool, std::string> value;
        static ThinkingValue boolean(bool flag) { return {flag}; }
        static ThinkingValue level(std::string text) { return {std::move(text)}; }
        bool operator==(const ThinkingValue&) const = default;
    };
    struct Thinking {
        std::optional<std::vector<ThinkingValue>> values;
        bool operator==(const Thinking&) const = default;
    };

    std::optional<std::vector<std::string>> capabilities;
    std::optional<Thinking> thinking;
    std::optional<std::string> remoteModel;          // "remote_model"
    std::optional<std::string> remoteHost;           // "remote_host"
    std::optional<DevelopmentJSONObject> modelInfo;  // "model_info"

    // The smallest positive integral "*.context_length" in "model_info" that fits
    // 32 bits; absent when none qualifies.
    std::optional<int> maximumContextTokens() const;
    bool isRemote() const;

    // Throws DecodingError (the decoder's own error) when the body does not decode.
    static TessalOllamaModelShowResponse decode(std::string_view body);
};

}  // namespace tessal
