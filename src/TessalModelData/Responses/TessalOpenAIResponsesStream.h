#pragma once

// The parser of one streamed Responses answer (server-sent events). It hands on each
// text delta, and completes only when the final response, read with the strict output
// rules, is a text answer equal to the streamed text.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ModelDomain/Development/DevelopmentJSONValue.h"
#include "Platform/EventStreamReader.h"

namespace tessal {

class TessalOpenAIResponsesStream {
public:
    // A line, one event's data and the streamed text are each capped at this many bytes.
    static constexpr std::size_t maximumBytes = 2'097'152;

    using TextHandler = std::function<void(std::string_view delta)>;

    // Feeds the next bytes of the body. Every non-empty text piece goes to `onText` as
    // soon as its line is handled. Reading stops at the line feed that completes the
    // stream: the bytes after it are never looked at. Throws
    // ModelProviderError::invalidResponse, the output decoder's failures, or
    // DecodingError for a payload that is not JSON; the stream is then done.
    void consume(std::string_view bytes, const TextHandler& onText);
    // Ends the input: handles an unterminated last line and a pending event, then fails
    // with invalidResponse (stream incomplete) unless the stream completed.
    void finish(const TextHandler& onText);

    bool completed() const { return completed_; }
    // The answer streamed so far.
    const std::string& text() const { return text_; }
    // The answer moved out, for a caller done with the stream: a long answer is not copied.
    std::string takeText() { return std::move(text_); }
    // The "response" object of the last completed, incomplete, failed or error event;
    // it survives a failure so that usage can still be reported.
    const std::optional<DevelopmentJSONValue>& response() const { return response_; }

private:
    // The event stream's handler.
    struct Events;
    void consumeEvent(std::string& data, const TextHandler& onText);
    // One event's type, its "delta" when that is text, and its "response" member, read
    // only by the final events (a null member reads as absent).
    void consumeFields(std::string_view type, std::optional<std::string_view> delta,
                       const std::function<std::optional<DevelopmentJSONValue>()>& responseOf,
                       const TextHandler& onText);
    void appendText(std::string_view piece, const TextHandler& onText);
    [[noreturn]] void failTooLarge() const;

    EventStreamReader events_{{.maximumLineBytes = maximumBytes,
                               .maximumEventBytes = maximumBytes,
                               .spaces = EventStreamReader::Spaces::leading}};
    std::string text_;
    bool completed_ = false;
    std::optional<DevelopmentJSONValue> response_;
};

}  // namespace tessal
