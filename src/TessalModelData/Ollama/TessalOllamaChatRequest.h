#pragma once

// The body of a streamed local chat.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Json.h"
#include "TessalModelData/Ollama/TessalOllamaThinkingValue.h"

namespace tessal {

struct TessalOllamaChatMessage {
    std::string role;
    std::string content;
    std::optional<std::vector<std::string>> images;  // base64, only when there are some

    Json toJson() const;
    // Bytes of writeCompact(toJson()) with the images left out, counted without writing.
    std::size_t compactByteCountWithoutImages() const;
    static TessalOllamaChatMessage fromJson(const Json& json);
    bool operator==(const TessalOllamaChatMessage&) const = default;
};

struct TessalOllamaChatOptions {
    int numCtx = 0;      // "num_ctx"
    int numPredict = 0;  // "num_predict"
    double temperature = 0.3;
    std::optional<double> topP;  // "top_p", only when set
    Json toJson() const;
};

struct TessalOllamaChatRequest {
    std::string model;
    std::vector<TessalOllamaChatMessage> messages;
    std::optional<TessalOllamaThinkingValue> think;
    bool stream = true;
    TessalOllamaChatOptions options;
    std::string keepAlive = "5m";  // "keep_alive"

    Json toJson() const;
    // The bytes of json::writeCompact(toJson()), written without the tree: a long chat's
    // request holds every message.
    std::string encoded() const;

private:
    // "think" (when set), "stream", "options" and "keep_alive", in their order.
    Json fieldsAfterMessages() const;
};

}  // namespace tessal
