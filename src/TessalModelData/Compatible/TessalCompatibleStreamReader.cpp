/*
 * Bytes given to feed go through events_, which splits them into lines and events and calls back
 * the Events handler. That passes each payload to dispatch, which decodes it and lets handle
 * collect text, count reasoning and judge finish reasons. A caller feeds chunks until feed returns
 * false, or calls finish when the body ends, and then reads the results. The flags done_ and
 * failed_ both close the reader, so later calls read nothing.
 */
#include "TessalModelData/Compatible/TessalCompatibleStreamReader.h"

#include <nlohmann/json.hpp>

#include "Platform/JsonCoding.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalLocalization/TessalModelDataText.h"

namespace tessal {
namespace {

constexpr std::string_view kDone = "[DONE]";

[[noreturn]] void fail(std::string text) { throw ModelProviderError::invalidResponse(std::move(text)); }

}  // namespace

TessalCompatibleStreamReader::TessalCompatibleStreamReader(bool holdsFinishErrors, TessalTokenHandler onToken)
    : holdsFinishErrors_(holdsFinishErrors), onToken_(std::move(onToken)) {}

// Holds only a reference to the reader and lives for one feed or finish call.
struct TessalCompatibleStreamReader::Events {
    TessalCompatibleStreamReader& reader;

    // Checked at each line, so a cancellation also takes effect in the middle of a large chunk.
    void line() {
        if (task::isCancelled()) throw CancellationError();
    }
    // Names, ids, comments.
    void otherLine(std::string_view text) {
        if (!text::isValidUtf8(text)) fail(TessalModelDataText::invalidStreamingText());
    }
    void tooLarge(std::string_view, std::string_view value) {
        if (!text::isValidUtf8(value)) fail(TessalModelDataText::invalidStreamingText());
        reader.failTooLarge();
    }
    bool event(std::string& payload) { return reader.dispatch(payload); }
};

bool TessalCompatibleStreamReader::feed(std::string_view bytes) {
    // A call after "[DONE]" returns false; one after a failure reads nothing and returns true.
    if (done_ || failed_) return !done_;
    task::checkCancellation();
    // Set beforehand, so an exception from any callback, the token handler included, leaves the
    // reader closed without a catch here.
    failed_ = true;  // until the chunk was read without a failure
    Events events{*this};
    auto status = events_.feed(bytes, events);
    if (status == EventStreamReader::Status::lineTooLarge) failTooLarge();
    failed_ = false;
    return !done_;
}

// Returns normally even when neither "[DONE]" nor "stop" arrived; done() and stopped() tell the
// caller which did.
void TessalCompatibleStreamReader::finish() {
    if (done_ || failed_) return;
    failed_ = true;
    Events events{*this};
    auto status = events_.finish(events);
    if (status == EventStreamReader::Status::lineTooLarge) failTooLarge();
    failed_ = false;
}

void TessalCompatibleStreamReader::failTooLarge() const {
    // Data lines are checked for UTF-8 only when their event is read (the JSON reader
    // does it); one that came before this failure still fails first, as it always did.
    if (events_.holdsData() && !text::isValidUtf8(events_.heldData()))
        fail(TessalModelDataText::invalidStreamingText());
    fail(TessalModelDataText::streamingEventTooLarge());
}

bool TessalCompatibleStreamReader::dispatch(std::string& payload) {
    // Compared before decoding, because the marker is not JSON and would fail as an event.
    if (std::string_view(payload) == kDone) {
        done_ = true;
        return false;
    }
    TessalCompatibleStreamEvent& event = decoded_;
    try {
        TessalCompatibleStreamEvent::decode(payload, event);
    } catch (const DecodingError&) {
        // The JSON reader checked the text's UTF-8, and refuses text that is not.
        if (!text::isValidUtf8(payload)) fail(TessalModelDataText::invalidStreamingText());
        // Valid JSON that is not the event record still becomes the last event value.
        if (holdsFinishErrors_) {
            // Text that is not JSON leaves lastPayload_ at the earlier event. The inner exception
            // is finished with by the time of the throw below, which therefore passes on the
            // decoding error of the event.
            try {
                json::parse(payload);
                lastPayload_ = payload;
            } catch (const DecodingError&) {
            }
        }
        throw;
    }
    // A payload the record accepts is valid JSON, so it is the last event value.
    if (holdsFinishErrors_) lastPayload_ = payload;
    // Counted before handle runs, so an event that handle refuses is included.
    ++eventCount_;
    handle(event);
    return true;
}

void TessalCompatibleStreamReader::handle(const TessalCompatibleStreamEvent& event) {
    // An error wins over choices in the same event, whose text is then not collected.
    if (event.error) fail(TessalModelDataText::serverStreamError());
    if (!event.choices) return;
    for (const auto& choice : *event.choices) {
        // A choice without an index is taken as choice 0; the others are skipped.
        if (choice.index && *choice.index != 0) continue;
        if (choice.delta) {
            if (choice.delta->reasoningContent) {
                // The total runs over the whole stream, and the reasoning text itself is not
                // stored. Exactly 2,097,152 bytes pass, one more fails.
                reasoningBytes_ += choice.delta->reasoningContent->size();
                if (reasoningBytes_ > maximumReasoningBytes) fail(TessalModelDataText::reasoningResponseTooLarge());
            }
            if (choice.delta->content && !choice.delta->content->empty()) {
                const std::string& content = *choice.delta->content;
                // Checked before appending, so answer_ never exceeds the limit. The handler runs
                // after the append and finds its piece already in the answer.
                if (answer_.size() + content.size() > maximumAnswerBytes) fail(TessalModelDataText::answerTooLarge());
                answer_ += content;
                if (onToken_) onToken_(content);
            }
        }
        if (!choice.finishReason) continue;
        // Does not end the reading: later events are still handled until "[DONE]" or the end of
        // the body.
        if (*choice.finishReason == "stop") {
            stopped_ = true;
            continue;
        }
        auto error = ModelProviderError::invalidResponse(
            std::string(*choice.finishReason == "length" ? lengthFinishText : otherFinishText));
        if (!holdsFinishErrors_) throw error;
        // A later finish error replaces an earlier one, and a "stop" does not clear it.
        pendingError_ = std::move(error);
    }
}

std::optional<DevelopmentJSONValue> TessalCompatibleStreamReader::lastEvent() const {
    if (!lastPayload_) return std::nullopt;
    try {
        // Parsed only on request, so while streaming each event costs no more than a copy of its
        // text.
        return json::decode<DevelopmentJSONValue>(json::parse(*lastPayload_));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace tessal
