#pragma once

// What the structured local requests (request routing, desktop-action proposals and
// agent planning) share: the reply record, the reading of a reply into the answer text,
// and the fallback body for an engine that cannot constrain its output to a schema.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tessal {

// The reply body of a structured request; other keys (thinking among them) ignored.
struct ControlPlanningResponse {
    struct Message {
        std::string content;  // required whenever "message" is present
    };
    std::optional<Message> message;
    std::optional<bool> done;
    std::optional<std::string> error;

    // Throws DecodingError.
    static ControlPlanningResponse decode(std::string_view body);
};

// The engine's error text when a model cannot answer in a schema (with HTTP 501).
inline constexpr std::string_view structuredOutputUnavailable = "structured output is unavailable";

// The answer text of a structured reply of at most `contentLimit` UTF-8 bytes. Throws the
// decoding error, the engine's "error" (ModelProviderError::invalidResponse with the
// generic sentence for a saved connection, LocalAIError::invalidResponse with the
// engine's text otherwise), or LocalAIError::incompleteStream for a reply that is not
// done, has no message or holds more content than the limit.
std::string readStructuredReply(std::string_view data, std::size_t contentLimit, bool configuredConnection);

// The body to send again after "structured output is unavailable": the "format" schema
// moved, as compact text with sorted keys, into the first system message. Nothing when
// the sent body lacks what that needs (a "format", string-only message objects with a
// system message, integer "num_ctx" and "num_predict"). Throws DecodingError for a body
// that is not JSON and LocalAIError::invalidResponse when the longer messages no longer
// leave "num_predict" + 2048 tokens of the context.
std::optional<std::string> structuredOutputFallbackBody(std::string_view sentBody);

}  // namespace tessal
