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

// The event's data as the fast reader sees it; none when it refuses it.
std::optional<JsonView> fastParse(const std::string& data) {
    try {
        return eventReader().parse(data);
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

// The event's "response" member; null reads as absent.
std::optional<DevelopmentJSONValue> responseOf(const Json& event) {
    auto found = event.find("response");
    if (found == event.end() || found->is_null()) return std::nullopt;
    return found->get<DevelopmentJSONValue>();
}

}  // namespace

struct TessalOpenAIResponsesStream::Events {
    TessalOpenAIResponsesStream& stream;
    const TextHandler& onText;

    void otherLine(std::string_view line) {
        if (!text::isValidUtf8(line)) fail(TessalModelDataText::invalidStreamingText());
    }
    void tooLarge(std::string_view, std::string_view value) {
        if (!text::isValidUtf8(value)) fail(TessalModelDataText::invalidStreamingText());
        stream.failTooLarge();
    }
    bool event(const std::string& data) {
        stream.consumeEvent(data, onText);
        return !stream.completed_;
    }
};

void TessalOpenAIResponsesStream::consume(std::string_view bytes, const TextHandler& onText) {
    Events events{*this, onText};
    auto status = events_.feed(bytes, events);
    if (status == EventStreamReader::Status::lineTooLarge) failTooLarge();
}

void TessalOpenAIResponsesStream::finish(const TextHandler& onText) {
    Events events{*this, onText};
    auto status = events_.finish(events);
    if (status == EventStreamReader::Status::lineTooLarge) failTooLarge();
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
    if (text_.size() + piece.size() > maximumBytes) fail(TessalModelDataText::responseStreamTooLarge());
    text_.append(piece);
    if (!piece.empty() && onText) onText(piece);
}

void TessalOpenAIResponsesStream::consumeEvent(const std::string& data, const TextHandler& onText) {
    // Text deltas, nearly every event, are read straight from the fast reader. What it
    // refuses (text that is not UTF-8, or valid JSON beyond its limits) and the final
    // events go through the platform's JSON form, which decides as it always did.
    std::optional<JsonView> parsed = fastParse(data);
    if (!parsed) {
        if (!text::isValidUtf8(data)) fail(TessalModelDataText::invalidStreamingText());
        consumeParsedEvent(json::parse(data), onText);
        return;
    }
    const JsonView& event = *parsed;
    if (event.kind() != JsonView::Kind::object) throw DecodingError("", "The event is not a JSON object.");
    auto [typeValue, deltaValue] = event.members({"type", "delta"});
    if (!typeValue || typeValue->kind() != JsonView::Kind::string) fail(TessalModelDataText::invalidStreamEvent());
    const std::string_view type = typeValue->asString();
    if (type == "response.output_text.delta") {
        if (!deltaValue || deltaValue->kind() != JsonView::Kind::string) {
            fail(TessalModelDataText::invalidStreamTextUpdate());
        }
        appendText(deltaValue->asString(), onText);
    } else if (type == "response.completed" || type == "response.incomplete" || type == "response.failed" ||
               type == "error") {
        consumeParsedEvent(json::parse(data), onText);
    }
}

void TessalOpenAIResponsesStream::consumeParsedEvent(const Json& event, const TextHandler& onText) {
    if (!event.is_object()) throw DecodingError("", "The event is not a JSON object.");
    auto typeMember = event.find("type");
    if (typeMember == event.end() || !typeMember->is_string()) fail(TessalModelDataText::invalidStreamEvent());
    const std::string type = typeMember->get<std::string>();

    if (type == "response.output_text.delta") {
        auto delta = event.find("delta");
        if (delta == event.end() || !delta->is_string()) fail(TessalModelDataText::invalidStreamTextUpdate());
        appendText(delta->get_ref<const std::string&>(), onText);
    } else if (type == "response.completed") {
        auto response = responseOf(event);
        if (!response) fail(TessalModelDataText::missingCompletedResponse());
        response_ = std::move(response);
        auto document = TessalOpenAIResponsesDocument::decode(*response_);
        TessalOpenAIResponsesOutput output(document.completedOutput());
        if (output.message.toolCalls && !output.message.toolCalls->empty()) {
            fail(TessalModelDataText::inconsistentStreamAnswer());
        }
        if (text_.empty()) {
            text_ = output.message.content;
            completed_ = true;
            if (!text_.empty() && onText) onText(text_);
        } else if (text_ == output.message.content) {
            completed_ = true;
        } else {
            fail(TessalModelDataText::inconsistentStreamAnswer());
        }
    } else if (type == "response.incomplete") {
        response_ = responseOf(event);
        if (!response_) fail(TessalModelDataText::missingIncompleteResponse());
        auto document = TessalOpenAIResponsesDocument::decode(*response_);
        document.completedOutput();
        fail(TessalModelDataText::modelIncompleteResponse());
    } else if (type == "response.failed" || type == "error") {
        response_ = responseOf(event);
        fail(TessalModelDataText::serverResponseError());
    }
}

}  // namespace tessal
