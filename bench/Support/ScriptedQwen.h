#pragma once

// The one local model (qwen3) that the sending benchmarks' scripted engine lists, and
// the lines of its streamed chat answers.

#include <string>

#include "support/OllamaScriptedEngine.h"

namespace tessal::bench {

// Lists qwen3 with `capabilities` (a JSON array) and a 40960-token context.
inline void answerQwenModel(test::OllamaScriptedEngine& engine, const std::string& capabilities) {
    engine.answer("GET", "/api/tags", 200,
                  R"({"models":[{"name":"qwen3","size":5,"capabilities":)" + capabilities + "}]}");
    engine.answer("POST", "/api/show", 200,
                  R"({"capabilities":)" + capabilities + R"(,"model_info":{"qwen3.context_length":40960}})");
}

// One line of a streamed chat answer; `content` is already escaped for JSON.
inline std::string qwenChatLine(const std::string& content, bool done) {
    return std::string(R"({"model":"qwen3","message":{"role":"assistant","content":")") + content + R"("},"done":)" +
           (done ? "true" : "false") + "}\n";
}

}  // namespace tessal::bench
