/*
 * Turns a finished local reply into numbers and fixed words, then into one log line. decode
 * reduces the reply's reason to a closed set and reads the token counts through count, which drops
 * unusable values instead of failing. A diagnostic joins those metrics with what the request sent,
 * and summary writes both in a fixed order, with countText filling in for absent counts.
 */
#include "TessalModelData/Ollama/TessalOllamaReplyDiagnostic.h"

#include <cmath>
#include <exception>
#include <nlohmann/json.hpp>

#include "Platform/Json.h"

namespace tessal {
namespace {

constexpr long long kLargestCount = 2147483647;

// A whole number for a JSON number that is not a boolean, finite, not negative,
// without a fraction and at most 2^31 - 1; nothing for anything else.
std::optional<long long> count(const Json* value) {
    // A null pointer means the key was absent, which ends the same way as a value of the wrong
    // type.
    if (value == nullptr) return std::nullopt;
    // nlohmann::json stores a parsed non-negative integer as unsigned, so ordinary counts take
    // this branch. The limit is compared before the cast to a signed type.
    if (value->is_number_unsigned()) {
        auto number = value->get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(kLargestCount)) return std::nullopt;
        return static_cast<long long>(number);
    }
    if (value->is_number_integer()) {
        auto number = value->get<std::int64_t>();
        if (number < 0 || number > kLargestCount) return std::nullopt;
        return number;
    }
    if (value->is_number_float()) {
        double number = value->get<double>();
        // The finite test comes first, so NaN and infinity never reach the range tests or the
        // cast. 12.0 passes and becomes 12, while 12.5 has the floor 12 and is refused.
        if (!std::isfinite(number) || number < 0 || number > static_cast<double>(kLargestCount) ||
            std::floor(number) != number) {
            return std::nullopt;
        }
        return static_cast<long long>(number);
    }
    return std::nullopt;
}

std::string countText(const std::optional<long long>& count) {
    return count ? std::to_string(*count) : std::string("unknown");
}

}  // namespace

std::string_view toRaw(TessalOllamaDevelopmentReplyIssue issue) {
    switch (issue) {
        case TessalOllamaDevelopmentReplyIssue::emptyCompletion:
            return "emptyCompletion";
        case TessalOllamaDevelopmentReplyIssue::unexpectedEmptyCompletion:
            return "unexpectedEmptyCompletion";
        case TessalOllamaDevelopmentReplyIssue::outputLimitBeforeResponse:
            return "outputLimitBeforeResponse";
        case TessalOllamaDevelopmentReplyIssue::outputLimitBeforeAnswer:
            return "outputLimitBeforeAnswer";
    }
    // Reached only by a value outside the enumerators, since each listed case returns above.
    return "emptyCompletion";
}

TessalOllamaResponseMetrics TessalOllamaResponseMetrics::decode(std::string_view data,
                                                                const std::optional<std::string>& reason) {
    TessalOllamaResponseMetrics metrics;
    if (!reason) {
        metrics.finishReason = "missing";
    } else if (*reason == "stop" || *reason == "length" || *reason == "load" || *reason == "unload") {
        metrics.finishReason = *reason;
    } else {
        // A reason outside the known four is replaced, so its text never reaches the log line.
        metrics.finishReason = "other";
    }
    // The finish reason is already set here, so a parse failure loses only the counts. The two
    // counts are also independent: a bad "eval_count" leaves "prompt_eval_count" readable.
    try {
        Json root = json::parse(data);
        if (root.is_object()) {
            auto find = [&](const char* key) -> const Json* {
                auto found = root.find(key);
                return found == root.end() ? nullptr : &*found;
            };
            metrics.generatedTokens = count(find("eval_count"));
            metrics.promptTokens = count(find("prompt_eval_count"));
        }
    } catch (const std::exception&) {
        // Counts stay unknown for a body that is not JSON.
    }
    return metrics;
}

std::string TessalOllamaReplyDiagnostic::summary() const {
    std::string text = "issue=";
    text += toRaw(issue);
    text += ", adapter_attempt=" + std::to_string(attempt);
    text += ", done_reason=" + response.finishReason;
    text += ", context_tokens=" + std::to_string(request.contextTokens);
    text += ", output_limit=" + std::to_string(request.outputTokens);
    text += ", message_bytes=" + std::to_string(request.messageBytes);
    text += ", schema_bytes=" + std::to_string(request.schemaBytes);
    text += ", generated_tokens=" + countText(response.generatedTokens);
    text += ", prompt_tokens=" + countText(response.promptTokens);
    return text;
}

}  // namespace tessal
