#include "TessalModelData/Compatible/TessalCompatibleStreamReader.h"

#include <cstring>

#include <nlohmann/json.hpp>

#include "Platform/JsonCoding.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalLocalization/TessalModelDataText.h"

namespace tessal {
namespace {

constexpr std::string_view kDataPrefix = "data:";


std::string_view trimmedSpaces(std::string_view value) {
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    return value;
}

[[noreturn]] void fail(std::string text) { throw ModelProviderError::invalidResponse(std::move(text)); }

}  // namespace

TessalCompatibleStreamReader::TessalCompatibleStreamReader(bool holdsFinishErrors, TessalTokenHandler onToken)
    : holdsFinishErrors_(holdsFinishErrors), onToken_(std::move(onToken)) {}

bool TessalCompatibleStreamReader::feed(std::string_view bytes) {
    if (done_ || failed_) return !done_;
    task::checkCancellation();
    failed_ = true;  // until the chunk was read without a failure
    auto status = lines_.feed(bytes, [this](std::string_view text) { return line(text); });
    if (status == LineReader::Status::lineTooLarge) fail(TessalModelDataText::streamingEventTooLarge());
    failed_ = false;
    return !done_;
}

void TessalCompatibleStreamReader::finish() {
    if (done_ || failed_) return;
    failed_ = true;
    auto status = lines_.finish([this](std::string_view text) { return line(text); });
    if (status == LineReader::Status::lineTooLarge) fail(TessalModelDataText::streamingEventTooLarge());
    if (!done_) dispatch();
    failed_ = false;
}

bool TessalCompatibleStreamReader::line(std::string_view text) {
    if (task::isCancelled()) throw CancellationError();
    if (!text::isValidUtf8(text)) fail(TessalModelDataText::invalidStreamingText());
    if (text.empty()) return dispatch();
    if (text.substr(0, kDataPrefix.size()) != kDataPrefix) return true;  // names, ids, comments
    std::string_view value = trimmedSpaces(text.substr(kDataPrefix.size()));
    eventBytes_ += value.size();
    if (eventBytes_ > maximumEventBytes) fail(TessalModelDataText::streamingEventTooLarge());
    if (hasData_) event_ += '\n';
    event_.append(value);
    hasData_ = true;
    return true;
}

bool TessalCompatibleStreamReader::dispatch() {
    if (!hasData_) return true;
    // The buffer keeps its capacity for the next event.
    struct Emptying {
        std::string& event;
        ~Emptying() { event.clear(); }
    } emptying{event_};
    const std::string& payload = event_;
    hasData_ = false;
    eventBytes_ = 0;
    if (payload == "[DONE]") {
        done_ = true;
        return false;
    }
    TessalCompatibleStreamEvent event;
    try {
        event = TessalCompatibleStreamEvent::decode(payload);
    } catch (const DecodingError&) {
        // Valid JSON that is not the event record still becomes the last event value.
        if (holdsFinishErrors_) {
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
    ++eventCount_;
    handle(event);
    return true;
}

void TessalCompatibleStreamReader::handle(const TessalCompatibleStreamEvent& event) {
    if (event.error) fail(TessalModelDataText::serverStreamError());
    if (!event.choices) return;
    for (const auto& choice : *event.choices) {
        if (choice.index && *choice.index != 0) continue;
        if (choice.delta) {
            if (choice.delta->reasoningContent) {
                reasoningBytes_ += choice.delta->reasoningContent->size();
                if (reasoningBytes_ > maximumReasoningBytes) fail(TessalModelDataText::reasoningResponseTooLarge());
            }
            if (choice.delta->content && !choice.delta->content->empty()) {
                const std::string& content = *choice.delta->content;
                if (answer_.size() + content.size() > maximumAnswerBytes) fail(TessalModelDataText::answerTooLarge());
                answer_ += content;
                if (onToken_) onToken_(content);
            }
        }
        if (!choice.finishReason) continue;
        if (*choice.finishReason == "stop") {
            stopped_ = true;
            continue;
        }
        auto error = ModelProviderError::invalidResponse(
            std::string(*choice.finishReason == "length" ? lengthFinishText : otherFinishText));
        if (!holdsFinishErrors_) throw error;
        pendingError_ = std::move(error);
    }
}

std::optional<DevelopmentJSONValue> TessalCompatibleStreamReader::lastEvent() const {
    if (!lastPayload_) return std::nullopt;
    try {
        return json::decode<DevelopmentJSONValue>(json::parse(*lastPayload_));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace tessal
