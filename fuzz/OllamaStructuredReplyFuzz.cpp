// Reading a local development reply (decoding, its issue, its metrics and summary) and
// reading a structured reply never crash, and never hand back more than their limits.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "TessalModelData/Ollama/OllamaDevelopmentReplyChecks.h"
#include "TessalModelData/Ollama/OllamaDevelopmentWire.h"
#include "TessalModelData/Ollama/OllamaStructuredOutput.h"
#include "TessalModelData/Ollama/TessalOllamaReplyDiagnostic.h"

namespace {

// The largest signed 32-bit value. A token count above it, or below zero, aborts the run.
constexpr long long kLargestCount = 2147483647;

void readDevelopmentReply(std::string_view body) {
    std::optional<std::string> reason;
    try {
        auto reply = tessal::DevelopmentStepResponse::decode(body);
        // A JSON escape is never shorter than the bytes it stands for, so decoded content cannot
        // outgrow the body.
        if (reply.message && reply.message->content.size() > body.size()) std::abort();
        (void)tessal::developmentReplyIssue(reply);
        reason = reply.doneReason;
    } catch (const std::exception&) {
    }
    // Runs outside the try and also for a body refused above, with reason then empty, so an
    // exception from the metrics decoder ends the run as a crash.
    auto metrics = tessal::TessalOllamaResponseMetrics::decode(body, reason);
    for (const auto& count : {metrics.generatedTokens, metrics.promptTokens}) {
        if (count && (*count < 0 || *count > kLargestCount)) std::abort();
    }
    const std::string& finish = metrics.finishReason;
    // The finish reason is one of these six words, so free text from the body can never reach the
    // summary through it.
    if (finish != "stop" && finish != "length" && finish != "load" && finish != "unload" && finish != "other" &&
        finish != "missing") {
        std::abort();
    }
    tessal::TessalOllamaReplyDiagnostic diagnostic;
    diagnostic.response = metrics;
    (void)diagnostic.summary();
}

void readStructured(std::string_view body, std::size_t limit, bool configured) {
    try {
        std::string content = tessal::readStructuredReply(body, limit, configured);
        if (content.size() > limit) std::abort();
    } catch (const std::exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view body(reinterpret_cast<const char*>(data), size);
    readDevelopmentReply(body);
    // The limits count bytes. With 16, even a short input can reach the limit, while the larger
    // ones let whole replies through.
    readStructured(body, 16, false);
    readStructured(body, 16000, true);
    readStructured(body, 24000, false);
    return 0;
}
