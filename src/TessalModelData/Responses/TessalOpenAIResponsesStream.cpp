#include "TessalModelData/Responses/TessalOpenAIResponsesStream.h"

#include <nlohmann/json.hpp>

#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/Json.h"
#include "Platform/Text.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/Responses/TessalOpenAIResponsesDocument.h"
#include "TessalModelData/Responses/TessalOpenAIResponsesOutput.h"

namespace tessal {
namespace {

[[noreturn]] void fail(const std::string& text) { throw ModelProviderError::invalidResponse(text); }

[[noreturn]] void tooLarge() { fail(TessalModelDataText::responseStreamTooLarge()); }

// The event's "response" member; null reads as absent.
std::optional<DevelopmentJSONValue> responseOf(const Json& event) {
    auto found = event.find("response");
    if (found == event.end() || found->is_null()) return std::nullopt;
    return found->get<DevelopmentJSONValue>();
}

}  // namespace

void TessalOpenAIResponsesStream::consume(std::string_view bytes, const TextHandler& onText) {
    auto status = lines_.feed(bytes, [&](std::string_view line) {
        consumeLine(line, onText);
        return !completed_;
    });
    if (status == LineReader::Status::lineTooLarge) tooLarge();
}

void TessalOpenAIResponsesStream::finish(const TextHandler& onText) {
    auto status = lines_.finish([&](std::string_view line) {
        consumeLine(line, onText);
        return !completed_;
    });
    if (status == LineReader::Status::lineTooLarge) tooLarge();
    if (!dataLines_.empty()) consumeEvent(onText);
    if (!completed_) fail(TessalModelDataText::responseStreamIncomplete());
}

void TessalOpenAIResponsesStream::consumeLine(std::string_view line, const TextHandler& onText) {
    if (!text::isValidUtf8(line)) fail(TessalModelDataText::invalidStreamingText());
    if (line.empty()) {
        consumeEvent(onText);
        return;
    }
    constexpr std::string_view prefix = "data:";
    if (line.substr(0, prefix.size()) != prefix) return;
    std::string_view value = line.substr(prefix.size());
    std::size_t first = value.find_first_not_of(' ');
    value = first == std::string_view::npos ? std::string_view() : value.substr(first);
    dataBytes_ += value.size();
    if (dataBytes_ > maximumBytes) tooLarge();
    dataLines_.emplace_back(value);
}

void TessalOpenAIResponsesStream::emit(const std::string& delta, const TextHandler& onText) {
    if (!delta.empty() && onText) onText(delta);
}

void TessalOpenAIResponsesStream::consumeEvent(const TextHandler& onText) {
    if (dataLines_.empty()) return;
    std::string joined;
    joined.reserve(dataBytes_ + dataLines_.size());
    for (std::size_t index = 0; index < dataLines_.size(); ++index) {
        if (index > 0) joined.push_back('\n');
        joined += dataLines_[index];
    }
    dataLines_.clear();
    dataBytes_ = 0;

    Json event = json::parse(joined);
    if (!event.is_object()) throw DecodingError("", "The event is not a JSON object.");
    auto typeMember = event.find("type");
    if (typeMember == event.end() || !typeMember->is_string()) fail(TessalModelDataText::invalidStreamEvent());
    const std::string type = typeMember->get<std::string>();

    if (type == "response.output_text.delta") {
        auto delta = event.find("delta");
        if (delta == event.end() || !delta->is_string()) fail(TessalModelDataText::invalidStreamTextUpdate());
        const std::string piece = delta->get<std::string>();
        if (text_.size() + piece.size() > maximumBytes) tooLarge();
        text_ += piece;
        emit(piece, onText);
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
            emit(text_, onText);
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
