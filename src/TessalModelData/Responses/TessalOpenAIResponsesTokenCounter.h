#pragma once

// The server-side count of a Responses request's input tokens: one prepared request,
// a small bounded answer, and the rules that make a count acceptable.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Platform/HttpClient.h"

namespace tessal {

// The answer of the "input_tokens" path; other keys are ignored.
struct TessalOpenAIResponsesTokenCount {
    std::string object;
    std::int64_t inputTokens = 0;  // "input_tokens"

    // Throws DecodingError when either key is missing or has the wrong type.
    static TessalOpenAIResponsesTokenCount decode(std::string_view bytes);
};

struct TessalOpenAIResponsesTokenCounter {
    static constexpr std::size_t maximumResponseBytes = 4'096;
    static constexpr std::int64_t maximumInputTokens = 25'165'824;

    std::shared_ptr<HttpClient> session;
    HttpRequest request;  // complete with address, headers and body

    // Sends the request and gives its count (0 ... 25,165,824). Throws
    // CancellationError, HttpError for a transport failure, ModelProviderError::http
    // for a status outside 200-299 (its body unread), invalidResponse for a missing
    // HTTP answer, an answer over 4,096 bytes or a wrong object or count, and
    // DecodingError for an answer that is not the record. Nothing is cached.
    std::int64_t count() const;
};

}  // namespace tessal
