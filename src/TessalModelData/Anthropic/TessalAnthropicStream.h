#pragma once

// Assembles a streamed Messages answer as its bytes arrive: hands out the visible text
// piece by piece (kept whole in `output()`) and, at "message_stop", builds the
// assistant message with the request wire. Strict about event order and block indices
// and bounded in every buffer; a failure throws and leaves the stream unusable.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ModelDomain/Development/DevelopmentJSONValue.h"
#include "ModelDomain/Development/DevelopmentMessage.h"
#include "Platform/EventStreamReader.h"

namespace tessal {

class JsonView;

// One content block between its start and stop events.
class TessalAnthropicStreamBlock {
public:
    static constexpr std::size_t maximumFieldBytes = 2'097'152;
    static constexpr std::size_t maximumArgumentBytes = 64'000;

    explicit TessalAnthropicStreamBlock(DevelopmentJSONObject fields);

    // Applies one "delta" object; returns its visible text, a view into `delta`'s
    // document. Throws the stream's errors.
    std::string_view append(const JsonView& delta);
    // Applies a text delta's piece; returns it.
    std::string_view appendText(std::string_view piece);
    // The finished block object.
    DevelopmentJSONValue completedContent() const;
    // The "text" of a text block, else empty.
    std::string visibleText() const;

private:
    void appendField(std::string_view name, std::string_view piece);
    // The field's text before its first delta; the stream's error when it is not a string.
    std::string startOf(std::string_view name) const;
    static void grow(std::string& field, std::string_view piece);

    DevelopmentJSONObject fields_;
    std::string type_;
    std::map<std::string, std::string, std::less<>> grown_;  // string fields grown by deltas
    // "text", grown by nearly every delta, kept apart from the others.
    std::optional<std::string> grownText_;
    std::string partialArguments_;
};

class TessalAnthropicStream {
public:
    static constexpr std::size_t maximumLineBytes = 2'097'152;
    static constexpr std::size_t maximumEventBytes = 2'097'152;
    static constexpr std::size_t maximumOutputBytes = 2'097'152;
    static constexpr std::size_t maximumContentBytes = 2'097'152;

    using TextHandler = std::function<void(std::string_view piece)>;

    TessalAnthropicStream(std::optional<std::string> model, std::optional<std::string> prefixDigest);

    // Takes the next bytes of the body; `onText` receives each piece of visible text as
    // soon as its event is complete, so text before a failure is handed out. Bytes
    // after the completing event are ignored. Throws invalidResponse with the stream's
    // texts, DevelopmentAgentError for tool arguments, the decoder's error for event
    // data that is not a JSON object, and the errors of the answer conversion.
    void append(std::string_view bytes, const TextHandler& onText);
    // The same, returning the visible text the bytes completed.
    std::string append(std::string_view bytes);
    // The body ended: an unterminated last line and a pending event are consumed.
    // Throws the stream-incomplete error when no message was completed.
    void finish(const TextHandler& onText);
    std::string finish();

    bool completed() const { return completedMessage_.has_value(); }
    const std::optional<DevelopmentMessage>& completedMessage() const { return completedMessage_; }
    const std::string& output() const { return output_; }
    // The output moved out, for a caller done with the stream: a long answer is not copied.
    std::string takeOutput() { return std::move(output_); }

private:
    // The event stream's handler.
    struct Events;
    void consumeEvent(std::string& data, const TextHandler& onText);
    void appendOutput(std::string_view piece, const TextHandler& onText);
    [[noreturn]] void failTooLarge() const;

    std::optional<std::string> model_;
    std::optional<std::string> prefixDigest_;
    // A line feed joins a value only to data already held, so empty values that come
    // first are dropped, and separators count towards the limit.
    EventStreamReader events_{{.maximumLineBytes = maximumLineBytes,
                               .maximumEventBytes = maximumEventBytes,
                               .spaces = EventStreamReader::Spaces::leading,
                               .dropsLeadingEmptyValues = true,
                               .countsSeparators = true}};
    bool started_ = false;
    std::optional<TessalAnthropicStreamBlock> activeBlock_;
    DevelopmentJSONArray content_;
    std::size_t contentBytes_ = 0;
    std::optional<std::string> stopReason_;
    std::optional<DevelopmentMessage> completedMessage_;
    std::string output_;
    // The piece of the last text delta read without a document tree, when it had escapes.
    std::string piece_;
    bool failed_ = false;
};

}  // namespace tessal
