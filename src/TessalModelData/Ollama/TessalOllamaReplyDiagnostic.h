#pragma once

// The diagnostic record of a local development reply that had nothing usable: what was
// sent, what came back, and the one line the system log keeps of it.

#include <optional>
#include <string>
#include <string_view>

namespace tessal {

// What is wrong with a finished local development reply.
enum class TessalOllamaDevelopmentReplyIssue {
    emptyCompletion,
    unexpectedEmptyCompletion,
    outputLimitBeforeResponse,
    outputLimitBeforeAnswer,
};

// The case name ("emptyCompletion", ...).
std::string_view toRaw(TessalOllamaDevelopmentReplyIssue issue);

// What a local development request sent.
struct TessalOllamaRequestMetrics {
    long long contextTokens = 0;
    long long outputTokens = 0;
    long long messageBytes = 0;
    long long schemaBytes = 0;

    bool operator==(const TessalOllamaRequestMetrics&) const = default;
};

// What came back: "stop", "length", "load", "unload", "other" or "missing", and the
// engine's token counts when it reported them.
struct TessalOllamaResponseMetrics {
    std::string finishReason;
    std::optional<long long> generatedTokens;
    std::optional<long long> promptTokens;

    // The metrics of a reply body and its "done_reason"; never fails. Token counts are
    // read from "eval_count" and "prompt_eval_count" when the body is a JSON object.
    static TessalOllamaResponseMetrics decode(std::string_view data, const std::optional<std::string>& reason);

    bool operator==(const TessalOllamaResponseMetrics&) const = default;
};

// One failed local development reply.
struct TessalOllamaReplyDiagnostic {
    long long attempt = 1;
    TessalOllamaDevelopmentReplyIssue issue = TessalOllamaDevelopmentReplyIssue::emptyCompletion;
    TessalOllamaRequestMetrics request;
    TessalOllamaResponseMetrics response;

    // "issue=emptyCompletion, adapter_attempt=1, done_reason=stop, context_tokens=...,
    // output_limit=..., message_bytes=..., schema_bytes=..., generated_tokens=...,
    // prompt_tokens=..." (absent counts as "unknown").
    std::string summary() const;

    bool operator==(const TessalOllamaReplyDiagnostic&) const = default;
};

}  // namespace tessal
