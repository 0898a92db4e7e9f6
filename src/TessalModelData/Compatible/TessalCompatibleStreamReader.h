#pragma once

// Reads the server-sent events of a streamed Chat Completions answer as the bytes
// arrive: collects the answer text, hands each content piece to the token handler,
// counts reasoning, and stops at "[DONE]". Every buffer is bounded; a failure throws
// and leaves the reader unusable.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ModelDomain/Development/DevelopmentJSONValue.h"
#include "ModelDomain/Providers/ModelProvider.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/EventStreamReader.h"
#include "TessalModelData/Compatible/TessalCompatibleStreamEvent.h"

namespace tessal {

class TessalCompatibleStreamReader {
public:
    static constexpr std::size_t maximumLineBytes = 2'097'152;
    static constexpr std::size_t maximumEventBytes = 2'097'152;
    static constexpr std::size_t maximumAnswerBytes = 2'097'152;
    static constexpr std::size_t maximumReasoningBytes = 2'097'152;

    static constexpr std::string_view lengthFinishText =
        "The answer reached the output limit. Increase the limit or shorten the request.";
    static constexpr std::string_view otherFinishText = "The server did not finish with a text answer.";

    // `holdsFinishErrors`: a finish reason other than "stop" is kept as the pending
    // error and reading goes on (so that the event carrying usage still arrives), and
    // the last event's JSON is kept. Otherwise such a finish reason throws at once.
    explicit TessalCompatibleStreamReader(bool holdsFinishErrors, TessalTokenHandler onToken = nullptr);

    // Reads the next bytes. Returns false once "[DONE]" was dispatched: nothing after
    // it is read. Throws ModelProviderError::invalidResponse with the reader's texts,
    // DecodingError for an event that is not the event record, CancellationError when
    // the current task was cancelled.
    bool feed(std::string_view bytes);
    // The body ended: an unterminated last line and the pending event are read.
    void finish();

    bool done() const { return done_; }
    bool stopped() const { return stopped_; }
    const std::string& answer() const { return answer_; }
    // The answer moved out, for a caller done with the reader: a long answer is not copied.
    std::string takeAnswer() { return std::move(answer_); }
    std::size_t reasoningBytes() const { return reasoningBytes_; }
    const std::optional<ModelProviderError>& pendingError() const { return pendingError_; }
    // The JSON of the last event that was valid JSON (kept only when holding finish errors).
    std::optional<DevelopmentJSONValue> lastEvent() const;
    // Events decoded into their record so far.
    std::size_t eventCount() const { return eventCount_; }

private:
    // The event stream's handler.
    struct Events;
    bool dispatch(std::string& payload);
    [[noreturn]] void failTooLarge() const;
    void handle(const TessalCompatibleStreamEvent& event);

    bool holdsFinishErrors_;
    TessalTokenHandler onToken_;
    EventStreamReader events_{{.maximumLineBytes = maximumLineBytes,
                               .maximumEventBytes = maximumEventBytes,
                               .spaces = EventStreamReader::Spaces::leadingAndTrailing}};
    std::string answer_;
    std::size_t reasoningBytes_ = 0;
    bool done_ = false;
    bool stopped_ = false;
    bool failed_ = false;
    std::optional<ModelProviderError> pendingError_;
    std::optional<std::string> lastPayload_;
    TessalCompatibleStreamEvent decoded_;  // the last event read, its storage reused
    std::size_t eventCount_ = 0;
};

}  // namespace tessal
