/*
 * Bytes pass through the event reader, which calls back into Events; each event's data is then
 * parsed by the fast reader or, if that refuses it, by the general JSON form, and both ways meet
 * in consumeFields. Text deltas collect in text_ and go to the handler, and the final response is
 * compared with that text before completed_ is set. Failures leave as exceptions, with response_
 * stored before the final answer is checked. The caller feeds bytes with consume and ends with
 * finish, which fails if no completed event was accepted.
 */
#include "TessalModelData/Responses/TessalOpenAIResponsesStream.h"

#include <nlohmann/json.hpp>

#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/Json.h"
#include "Platform/JsonReader.h"
#include "Platform/Text.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/Responses/TessalOpenAIResponsesDocument.h"
#include "TessalModelData/Responses/TessalOpenAIResponsesOutput.h"

namespace tessal {
namespace {

[[noreturn]] void fail(const std::string& text) { throw ModelProviderError::invalidResponse(text); }

// Events arrive by the thousand: each thread keeps one reader and its buffers.
JsonReader& eventReader() {
    thread_local JsonReader reader;
    return reader;
}

// The event's data as the fast reader sees it, read where it lies; none when it
// refuses it.
std::optional<JsonView> fastParse(std::string& data) {
    try {
        // The view reads from `data` itself, so the string must stay alive and unchanged while the
        // view is in use. The fallback in consumeEvent parses the same string again and so relies
        // on a refused parse leaving its text intact.
        return eventReader().parseInPlace(data);
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

}  // namespace

// Holds only references and lives for a single consume or finish call.
struct TessalOpenAIResponsesStream::Events {
    TessalOpenAIResponsesStream& stream;
    const TextHandler& onText;

    void otherLine(std::string_view line) {
        if (!text::isValidUtf8(line)) fail(TessalModelDataText::invalidStreamingText());
    }
    void tooLarge(std::string_view, std::string_view value) {
        // Invalid UTF-8 takes precedence over the size failure.
        if (!text::isValidUtf8(value)) fail(TessalModelDataText::invalidStreamingText());
        stream.failTooLarge();
    }
    bool event(std::string& data) {
        stream.consumeEvent(data, onText);
        // False tells the reader to stop, so nothing after the completed event is handled.
        return !stream.completed_;
    }
};

void TessalOpenAIResponsesStream::consume(std::string_view bytes, const TextHandler& onText) {
    Events events{*this, onText};
    auto status = events_.feed(bytes, events);
    // An overlong line comes back as a status, while the tooLarge callback reports through the
    // handler; both end in failTooLarge.
    if (status == EventStreamReader::Status::lineTooLarge) failTooLarge();
}

void TessalOpenAIResponsesStream::finish(const TextHandler& onText) {
    Events events{*this, onText};
    auto status = events_.finish(events);
    if (status == EventStreamReader::Status::lineTooLarge) failTooLarge();
    // Tested only after the reader has finished, because the pending event it hands over may be
    // the completing one.
    if (!completed_) fail(TessalModelDataText::responseStreamIncomplete());
}

void TessalOpenAIResponsesStream::failTooLarge() const {
    // Data lines are checked for UTF-8 only when their event is read (the JSON reader
    // does it); one that came before this failure still fails first, as it always did.
    if (events_.holdsData() && !text::isValidUtf8(events_.heldData())) {
        fail(TessalModelDataText::invalidStreamingText());
    }
    fail(TessalModelDataText::responseStreamTooLarge());
}

void TessalOpenAIResponsesStream::appendText(std::string_view piece, const TextHandler& onText) {
    // Tested before appending, so a refused piece reaches neither text_ nor the handler. With
    // 2,097,150 bytes held, a piece of 2 bytes still fits and one of 3 fails.
    if (text_.size() + piece.size() > maximumBytes) fail(TessalModelDataText::responseStreamTooLarge());
    text_.append(piece);
    if (!piece.empty() && onText) onText(piece);
}

void TessalOpenAIResponsesStream::consumeEvent(std::string& data, const TextHandler& onText) {
    std::optional<JsonView> parsed = fastParse(data);
    if (!parsed) {
        // What the fast reader refuses: text that is not UTF-8, or valid JSON beyond its
        // limits (a number beyond 64 bits), which the platform's JSON form still reads.
        if (!text::isValidUtf8(data)) fail(TessalModelDataText::invalidStreamingText());
        const Json event = json::parse(data);
        if (!event.is_object()) throw DecodingError("", "The event is not a JSON object.");
        auto typeMember = event.find("type");
        if (typeMember == event.end() || !typeMember->is_string()) fail(TessalModelDataText::invalidStreamEvent());
        auto deltaMember = event.find("delta");
        // A delta that is not text is passed on as absent. That fails only for a text delta event;
        // other event types may carry a delta of another shape.
        const std::string* delta = deltaMember != event.end() && deltaMember->is_string()
                                       ? &deltaMember->get_ref<const std::string&>()
                                       : nullptr;
        // The response is handed over as a function, so the many delta events never pay for
        // converting it.
        consumeFields(
            typeMember->get_ref<const std::string&>(), delta ? std::optional<std::string_view>(*delta) : std::nullopt,
            [&]() -> std::optional<DevelopmentJSONValue> {
                auto found = event.find("response");
                if (found == event.end() || found->is_null()) return std::nullopt;
                return found->get<DevelopmentJSONValue>();
            },
            onText);
        return;
    }
    const JsonView& event = *parsed;
    if (event.kind() != JsonView::Kind::object) throw DecodingError("", "The event is not a JSON object.");
    auto [typeValue, deltaValue, responseValue] = event.members({"type", "delta", "response"});
    if (!typeValue || typeValue->kind() != JsonView::Kind::string) fail(TessalModelDataText::invalidStreamEvent());
    const bool deltaIsText = deltaValue && deltaValue->kind() == JsonView::Kind::string;
    const std::optional<JsonView> response = responseValue;
    consumeFields(
        typeValue->asString(), deltaIsText ? std::optional<std::string_view>(deltaValue->asString()) : std::nullopt,
        [&]() -> std::optional<DevelopmentJSONValue> {
            // A null member reads as absent.
            if (!response) return std::nullopt;
            return developmentJSONValue(*response);
        },
        onText);
}

void TessalOpenAIResponsesStream::consumeFields(std::string_view type, std::optional<std::string_view> delta,
                                                const std::function<std::optional<DevelopmentJSONValue>()>& responseOf,
                                                const TextHandler& onText) {
    // Event types not named in this chain are ignored, so others may come between the deltas and
    // the end.
    if (type == "response.output_text.delta") {
        if (!delta) fail(TessalModelDataText::invalidStreamTextUpdate());
        appendText(*delta, onText);
    } else if (type == "response.completed") {
        auto response = responseOf();
        if (!response) fail(TessalModelDataText::missingCompletedResponse());
        // Stored before decoding, so response() still has it when one of the checks below throws.
        response_ = std::move(response);
        // Read where it lies in the kept response: the answer is copied once, into the message.
        DevelopmentMessage message =
            TessalOpenAIResponsesOutput::readMessage(TessalOpenAIResponsesDocument::completedOutput(*response_));
        // Only a text answer can complete this stream; a final response with tool calls is refused
        // even if its text matches.
        if (message.toolCalls && !message.toolCalls->empty()) fail(TessalModelDataText::inconsistentStreamAnswer());
        // Without any streamed text, the final content is delivered to the handler in one piece.
        // Otherwise it must equal what was streamed: "Hel" and "lo" followed by a final "Hello"
        // completes with no further handler call, while a final "Hello!" fails.
        if (text_.empty()) {
            text_ = std::move(message.content);
            completed_ = true;
            if (!text_.empty() && onText) onText(text_);
        } else if (text_ == message.content) {
            completed_ = true;
        } else {
            fail(TessalModelDataText::inconsistentStreamAnswer());
        }
    } else if (type == "response.incomplete") {
        response_ = responseOf();
        if (!response_) fail(TessalModelDataText::missingIncompleteResponse());
        // Called only for the failures it may throw, which take precedence over the general one on
        // the next line; its result is not used.
        TessalOpenAIResponsesDocument::completedOutput(*response_);
        fail(TessalModelDataText::modelIncompleteResponse());
    } else if (type == "response.failed" || type == "error") {
        // A missing response is no separate failure here: response_ becomes empty and the same
        // error is thrown.
        response_ = responseOf();
        fail(TessalModelDataText::serverResponseError());
    }
}

}  // namespace tessal
