#include "TessalModelData/Anthropic/TessalAnthropicStream.h"

#include <cstring>

#include <nlohmann/json.hpp>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/JsonCoding.h"
#include "Platform/JsonReader.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/Anthropic/TessalAnthropicWire.h"

namespace tessal {
namespace {

constexpr std::string_view kDataPrefix = "data:";

[[noreturn]] void invalidEvent() {
    throw ModelProviderError::invalidResponse(TessalModelDataText::claudeInvalidStreamEvent());
}
[[noreturn]] void invalidContent() {
    throw ModelProviderError::invalidResponse(TessalModelDataText::claudeInvalidStreamContent());
}
[[noreturn]] void tooLarge() { throw ModelProviderError::invalidResponse(TessalModelDataText::claudeStreamTooLarge()); }

// Events arrive by the thousand: each thread keeps one reader and its buffers.
JsonReader& eventReader() {
    thread_local JsonReader reader;
    return reader;
}


std::optional<std::string_view> stringOf(const std::optional<JsonView>& value) {
    if (!value || value->kind() != JsonView::Kind::string) return std::nullopt;
    return value->asString();
}

bool isObject(const std::optional<JsonView>& value) { return value && value->kind() == JsonView::Kind::object; }

bool indexIs(const std::optional<JsonView>& value, std::size_t expected) {
    return value && value->kind() == JsonView::Kind::number && value->asDouble() == static_cast<double>(expected);
}

}  // namespace

// ---------------------------------------------------------------- block

TessalAnthropicStreamBlock::TessalAnthropicStreamBlock(DevelopmentJSONObject fields) : fields_(std::move(fields)) {
    if (const std::string* type = fields_.at("type").stringValue()) type_ = *type;
}

std::string TessalAnthropicStreamBlock::visibleText() const {
    if (type_ != "text") return {};
    auto found = fields_.find("text");
    if (found == fields_.end() || found->second.stringValue() == nullptr) return {};
    return *found->second.stringValue();
}

void TessalAnthropicStreamBlock::appendField(const std::string& name, std::string_view piece) {
    auto grown = grown_.find(name);
    if (grown == grown_.end()) {
        std::string start;
        auto existing = fields_.find(name);
        if (existing != fields_.end()) {
            if (existing->second.stringValue() == nullptr) invalidContent();
            start = *existing->second.stringValue();
        }
        grown = grown_.emplace(name, std::move(start)).first;
    }
    if (grown->second.size() + piece.size() > maximumFieldBytes) {
        throw ModelProviderError::invalidResponse(TessalModelDataText::claudeResponseTooLarge());
    }
    grown->second.append(piece);
}

std::string TessalAnthropicStreamBlock::append(const JsonView& delta) {
    auto [type, textValue, partialJSON, thinking, signature] =
        delta.members({"type", "text", "partial_json", "thinking", "signature"});
    auto kind = stringOf(type);
    if (!kind) return {};
    if (*kind == "text_delta") {
        auto piece = stringOf(textValue);
        if (type_ != "text" || !piece) invalidContent();
        appendField("text", *piece);
        return std::string(*piece);
    }
    if (*kind == "input_json_delta") {
        auto piece = stringOf(partialJSON);
        if (type_ != "tool_use" || !piece) invalidContent();
        if (partialArguments_.size() + piece->size() > maximumArgumentBytes) {
            throw DevelopmentAgentError::invalidTool(TessalModelDataText::claudeToolArgumentsTooLarge());
        }
        partialArguments_.append(*piece);
        return {};
    }
    if (*kind == "thinking_delta" || *kind == "signature_delta") {
        bool isThinking = *kind == "thinking_delta";
        auto piece = stringOf(isThinking ? thinking : signature);
        if (type_ != "thinking" || !piece) invalidContent();
        appendField(isThinking ? "thinking" : "signature", *piece);
        return {};
    }
    return {};
}

DevelopmentJSONValue TessalAnthropicStreamBlock::completedContent() const {
    DevelopmentJSONObject fields = fields_;
    for (const auto& [name, value] : grown_) fields[name] = DevelopmentJSONValue(value);
    if (partialArguments_.empty()) return fields;
    auto input = fields.find("input");
    if (input == fields.end() || input->second.objectValue() == nullptr || !input->second.objectValue()->empty()) {
        invalidContent();
    }
    DevelopmentJSONValue arguments;
    try {
        arguments = json::decode<DevelopmentJSONValue>(json::parse(partialArguments_));
    } catch (const std::exception&) {
        throw DevelopmentAgentError::invalidTool(TessalModelDataText::claudeInvalidToolArguments());
    }
    if (arguments.objectValue() == nullptr) {
        throw DevelopmentAgentError::invalidTool(TessalModelDataText::claudeInvalidToolArguments());
    }
    input->second = std::move(arguments);
    return fields;
}

// ---------------------------------------------------------------- stream

TessalAnthropicStream::TessalAnthropicStream(std::optional<std::string> model, std::optional<std::string> prefixDigest)
    : model_(std::move(model)), prefixDigest_(std::move(prefixDigest)) {}

void TessalAnthropicStream::append(std::string_view bytes, const TextHandler& onText) {
    if (completed() || failed_) return;
    failed_ = true;  // until the bytes were taken without a failure
    auto status = lines_.feed(bytes, [&](std::string_view line) { return consumeLine(line, onText); });
    if (status == LineReader::Status::lineTooLarge) tooLarge();
    failed_ = false;
}

std::string TessalAnthropicStream::append(std::string_view bytes) {
    std::string visible;
    append(bytes, [&](std::string_view piece) { visible.append(piece); });
    return visible;
}

void TessalAnthropicStream::finish(const TextHandler& onText) {
    if (completed()) return;
    if (failed_) throw ModelProviderError::invalidResponse(TessalModelDataText::claudeStreamIncomplete());
    failed_ = true;
    auto status = lines_.finish([&](std::string_view line) { return consumeLine(line, onText); });
    if (status == LineReader::Status::lineTooLarge) tooLarge();
    if (!completed()) consumeEvent(onText);
    if (!completed()) throw ModelProviderError::invalidResponse(TessalModelDataText::claudeStreamIncomplete());
    failed_ = false;
}

std::string TessalAnthropicStream::finish() {
    std::string visible;
    finish([&](std::string_view piece) { visible.append(piece); });
    return visible;
}

bool TessalAnthropicStream::consumeLine(std::string_view line, const TextHandler& onText) {
    if (task::isCancelled()) throw CancellationError();
    if (!text::isValidUtf8(line)) invalidEvent();
    if (line.empty()) {
        consumeEvent(onText);
        return !completed();
    }
    if (line.substr(0, kDataPrefix.size()) != kDataPrefix) return true;  // names, ids, retries, comments
    std::string_view value = line.substr(kDataPrefix.size());
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    std::size_t separator = event_.empty() ? 0 : 1;
    if (event_.size() + separator + value.size() > maximumEventBytes) tooLarge();
    if (separator) event_ += '\n';
    event_.append(value);
    return true;
}

void TessalAnthropicStream::appendOutput(std::string_view piece, const TextHandler& onText) {
    if (piece.empty()) return;
    if (output_.size() + piece.size() > maximumOutputBytes) tooLarge();
    output_.append(piece);
    if (onText) onText(piece);
}

void TessalAnthropicStream::consumeEvent(const TextHandler& onText) {
    if (event_.empty()) return;
    // The buffer keeps its capacity for the next event.
    struct Emptying {
        std::string& event;
        ~Emptying() { event.clear(); }
    } emptying{event_};
    const std::string& data = event_;
    JsonView root = eventReader().parse(data);
    auto [typeValue, index, message, block, delta] =
        root.members({"type", "index", "message", "content_block", "delta"});
    auto type = stringOf(typeValue);
    if (!type) invalidEvent();

    if (*type == "content_block_delta") {
        if (!indexIs(index, content_.size()) || !isObject(delta) || !activeBlock_) invalidEvent();
        appendOutput(activeBlock_->append(*delta), onText);
    } else if (*type == "content_block_start") {
        if (!started_ || stopReason_ || activeBlock_ || !indexIs(index, content_.size()) || !isObject(block)) {
            invalidEvent();
        }
        auto fields = json::decode<DevelopmentJSONValue>(json::parse(data)["content_block"]);
        const DevelopmentJSONObject& object = *fields.objectValue();
        auto blockType = object.find("type");
        if (object.empty() || blockType == object.end() || blockType->second.stringValue() == nullptr) invalidEvent();
        activeBlock_.emplace(object);
        appendOutput(activeBlock_->visibleText(), onText);
    } else if (*type == "content_block_stop") {
        if (!indexIs(index, content_.size()) || !activeBlock_) invalidEvent();
        DevelopmentJSONValue completedBlock = activeBlock_->completedContent();
        contentBytes_ += json::compactByteCount(Json(completedBlock));
        if (contentBytes_ > maximumContentBytes) tooLarge();
        content_.push_back(std::move(completedBlock));
        activeBlock_.reset();
    } else if (*type == "message_start") {
        if (started_ || !isObject(message)) invalidEvent();
        auto [role] = message->members({"role"});
        auto roleText = stringOf(role);
        if (!roleText || *roleText != "assistant") invalidEvent();
        started_ = true;
    } else if (*type == "message_delta") {
        if (!started_ || activeBlock_ || !isObject(delta)) invalidEvent();
        auto [stopReason] = delta->members({"stop_reason"});
        if (auto reason = stringOf(stopReason)) stopReason_ = std::string(*reason);
    } else if (*type == "message_stop") {
        if (!started_ || activeBlock_ || !stopReason_) invalidEvent();
        completedMessage_ = TessalAnthropicWire::developmentMessage(content_, *stopReason_, model_, prefixDigest_);
    } else if (*type == "error") {
        throw ModelProviderError::invalidResponse(TessalModelDataText::claudeStreamError());
    }
}

}  // namespace tessal
