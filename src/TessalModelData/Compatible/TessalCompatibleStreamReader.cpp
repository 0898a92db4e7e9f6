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
constexpr std::string_view kDone = "[DONE]";

bool startsWithDataPrefix(std::string_view text) {
    return text.size() >= kDataPrefix.size() && std::memcmp(text.data(), kDataPrefix.data(), kDataPrefix.size()) == 0;
}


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
    if (status == LineReader::Status::lineTooLarge) failTooLarge();
    failed_ = false;
    return !done_;
}

void TessalCompatibleStreamReader::finish() {
    if (done_ || failed_) return;
    failed_ = true;
    auto status = lines_.finish([this](std::string_view text) { return line(text); });
    if (status == LineReader::Status::lineTooLarge) failTooLarge();
    if (!done_) dispatch();
    failed_ = false;
}

void TessalCompatibleStreamReader::failTooLarge() const {
    // Data lines are checked for UTF-8 only when their event is read (the JSON reader
    // does it); one that came before this failure still fails first, as it always did.
    if (hasData_ && !text::isValidUtf8(event_)) fail(TessalModelDataText::invalidStreamingText());
    fail(TessalModelDataText::streamingEventTooLarge());
}

bool TessalCompatibleStreamReader::line(std::string_view text) {
    if (task::isCancelled()) throw CancellationError();
    if (text.empty()) return dispatch();
    if (!startsWithDataPrefix(text)) {  // names, ids, comments
        if (!text::isValidUtf8(text)) fail(TessalModelDataText::invalidStreamingText());
        return true;
    }
    std::string_view value = trimmedSpaces(text.substr(kDataPrefix.size()));
    if (eventBytes_ + value.size() > maximumEventBytes) {
        if (!text::isValidUtf8(value)) fail(TessalModelDataText::invalidStreamingText());
        failTooLarge();
    }
    eventBytes_ += value.size();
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
