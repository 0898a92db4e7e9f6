/*
 * Raw body bytes become visible text pieces and, at the end, one assistant message. Both `append`
 * and `finish` drive the event reader, whose handler passes each event's data to `consumeEvent`,
 * the state machine over message start, blocks, stop reason and message stop. At most one block is
 * open at a time; it gathers its deltas and moves into `content_` when it stops, so the size of
 * `content_` is also the index the next event must carry. Callers append until the stream
 * completes or the body ends, then call `finish` before using the message.
 */
#include "TessalModelData/Anthropic/TessalAnthropicStream.h"

#include <nlohmann/json.hpp>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/JsonCoding.h"
#include "Platform/JsonCursor.h"
#include "Platform/JsonReader.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/Anthropic/TessalAnthropicWire.h"

namespace tessal {
namespace {

// For an event whose order, index or shape is wrong. It throws, so code after a failed check can
// rely on what was checked.
[[noreturn]] void invalidEvent() {
    throw ModelProviderError::invalidResponse(TessalModelDataText::claudeInvalidStreamEvent());
}
// For a delta or field that does not fit its block, such as tool arguments sent to a text block.
[[noreturn]] void invalidContent() {
    throw ModelProviderError::invalidResponse(TessalModelDataText::claudeInvalidStreamContent());
}
[[noreturn]] void tooLarge() { throw ModelProviderError::invalidResponse(TessalModelDataText::claudeStreamTooLarge()); }

// Events arrive by the thousand: each thread keeps one reader and its buffers.
JsonReader& eventReader() {
    thread_local JsonReader reader;
    return reader;
}

// The event's data as JSON, read where it lies. The JSON reader checks the text's
// UTF-8: text that is not fails as an invalid event.
JsonView parsedEvent(std::string& data) {
    try {
        // Returned in place: a view copied right after it was written is slow.
        return eventReader().parseInPlace(data);
    } catch (const DecodingError&) {
        if (!text::isValidUtf8(data)) invalidEvent();
        // Correctly encoded text that is not valid JSON keeps the decoder's own error.
        throw;
    }
}

// A text delta, nearly every event of an answer, as the service writes it:
// {"type":"content_block_delta","index":N,"delta":{"type":"text_delta","text":"..."}},
// each member once and no other. Read in one pass with no document tree: true, with its
// index and piece, for such an event; false for any other, which the full reader then
// reads and words the failures of. Nothing is taken before the whole event is read.
constexpr std::string_view kTextDeltaStart = R"({"type":"content_block_delta",)";
// A larger event is no text delta the service sends; the cursor's buffers stay small.
constexpr std::size_t kLargestPlainDelta = 64 * 1024;

bool readPlainTextDelta(std::string& data, double& index, std::string_view& piece, std::string& copy) {
    // The prefix test turns away other events cheaply. An event with its members in another order
    // also goes to the full reader, which accepts it.
    if (data.size() > kLargestPlainDelta || !data.starts_with(kTextDeltaStart)) return false;
    // Growing the string moves its bytes, so the padding must be reserved before `piece` can point
    // into `data`.
    data.reserve(data.size() + JsonCursorReader::padding);
    thread_local JsonCursorReader reader;
    bool plain = true;
    unsigned seen = 0;
    // Bits 0 to 2 stand for the outer type, index and delta, bits 3 and 4 for the delta's type and
    // text. A repeated member finds its bit already set and sends the event to the full reader.
    auto once = [&](std::size_t key) {
        const unsigned bit = 1u << key;
        if (seen & bit) plain = false;
        seen |= bit;
    };
    try {
        reader.readPadded(data, [&](JsonCursor& root) {
            plain = root.members({"type", "index", "delta"}, [&](std::size_t key, JsonCursor& value) {
                once(key);
                if (key == 0) {
                    if (value.string() != "content_block_delta") plain = false;
                } else if (key == 1) {
                    index = value.number();
                } else {
                    // The call comes before `&& plain` so that a mismatch noted by the callback
                    // while it runs is kept; the other way round, the inner object might not be
                    // read at all.
                    plain = value.members({"type", "text"}, [&](std::size_t member, JsonCursor& field) {
                        once(3 + member);
                        if (member == 0) {
                            if (field.string() != "text_delta") plain = false;
                            return;
                        }
                        piece = field.string();
                        // An unescaped text lies in the cursor's buffer, which the next
                        // string read may reuse.
                        if (piece.data() < data.data() || piece.data() >= data.data() + data.size()) {
                            copy.assign(piece);
                            piece = copy;
                        }
                    }) && plain;
                }
            }) && plain;
        });
    } catch (const DecodingError&) {
        // Malformed data is not reported here: the full reader meets it again and chooses the
        // error.
        return false;
    }
    // All five bits must be set, so an event lacking its index, for example, gives 0b11101 and is
    // refused here.
    return plain && seen == 0b11111;
}

// Absent, null and non-string values all give no value. The view points into the parsed document
// and must not outlive it.
std::optional<std::string_view> stringOf(const std::optional<JsonView>& value) {
    if (!value || value->kind() != JsonView::Kind::string) return std::nullopt;
    return value->asString();
}

bool isObject(const std::optional<JsonView>& value) { return value && value->kind() == JsonView::Kind::object; }

// Compared as floating point, so 2 and 2.0 both match block 2, while 1.5 matches none.
bool indexIs(const std::optional<JsonView>& value, std::size_t expected) {
    return value && value->kind() == JsonView::Kind::number && value->asDouble() == static_cast<double>(expected);
}

}  // namespace

// ---------------------------------------------------------------- block

TessalAnthropicStreamBlock::TessalAnthropicStreamBlock(DevelopmentJSONObject fields) : fields_(std::move(fields)) {
    // `at` throws when the member is absent; `consumeEvent` checks that the type exists and is a
    // string before it makes a block.
    if (const std::string* type = fields_.at("type").stringValue()) type_ = *type;
}

// Reads the start event's fields, not text grown since. It is meant for the moment the block
// opens, when that text has not yet been handed out.
std::string TessalAnthropicStreamBlock::visibleText() const {
    if (type_ != "text") return {};
    auto found = fields_.find("text");
    if (found == fields_.end() || found->second.stringValue() == nullptr) return {};
    return *found->second.stringValue();
}

// A missing field starts empty, so a delta may create a field that the start event did not carry.
std::string TessalAnthropicStreamBlock::startOf(std::string_view name) const {
    auto existing = fields_.find(std::string(name));
    if (existing == fields_.end()) return {};
    if (existing->second.stringValue() == nullptr) invalidContent();
    return *existing->second.stringValue();
}

void TessalAnthropicStreamBlock::grow(std::string& field, std::string_view piece) {
    // Checked before appending, so the field never exceeds the bound; reaching exactly 2,097,152
    // bytes is still allowed.
    if (field.size() + piece.size() > maximumFieldBytes) {
        throw ModelProviderError::invalidResponse(TessalModelDataText::claudeResponseTooLarge());
    }
    field.append(piece);
}

void TessalAnthropicStreamBlock::appendField(std::string_view name, std::string_view piece) {
    auto grown = grown_.find(name);
    // The first delta copies in the start event's text, so later pieces extend it instead of
    // replacing it.
    if (grown == grown_.end()) grown = grown_.emplace(std::string(name), startOf(name)).first;
    grow(grown->second, piece);
}

// Only text deltas return something to show. Tool arguments, thinking and signatures are stored
// for `completedContent`, and a delta of an unknown or missing kind is ignored.
std::string_view TessalAnthropicStreamBlock::append(const JsonView& delta) {
    // A text piece, nearly every delta, reads two members; the others read theirs after.
    auto [type, textValue] = delta.members({"type", "text"});
    auto kind = stringOf(type);
    if (!kind) return {};
    if (*kind == "text_delta") {
        auto piece = stringOf(textValue);
        if (!piece) invalidContent();
        return appendText(*piece);
    }
    if (*kind == "input_json_delta") {
        auto piece = stringOf(delta.member("partial_json"));
        if (type_ != "tool_use" || !piece) invalidContent();
        // The bound covers the raw JSON text across all pieces: with 63,990 bytes held, 10 more
        // are accepted and 11 fail.
        if (partialArguments_.size() + piece->size() > maximumArgumentBytes) {
            throw DevelopmentAgentError::invalidTool(TessalModelDataText::claudeToolArgumentsTooLarge());
        }
        // A piece may end in the middle of a JSON value, so nothing is parsed until the block
        // stops.
        partialArguments_.append(*piece);
        return {};
    }
    if (*kind == "thinking_delta" || *kind == "signature_delta") {
        bool isThinking = *kind == "thinking_delta";
        auto piece = stringOf(delta.member(isThinking ? "thinking" : "signature"));
        if (type_ != "thinking" || !piece) invalidContent();
        appendField(isThinking ? "thinking" : "signature", *piece);
        return {};
    }
    return {};
}

std::string_view TessalAnthropicStreamBlock::appendText(std::string_view piece) {
    if (type_ != "text") invalidContent();
    // With "Hel" in the start event and a delta "lo", the field becomes "Hello", while only "lo"
    // is returned because "Hel" was shown when the block opened.
    if (!grownText_) grownText_ = startOf("text");
    grow(*grownText_, piece);
    return piece;
}

// Lays the grown fields over a copy of the start event's fields, then puts in the parsed tool
// arguments.
DevelopmentJSONValue TessalAnthropicStreamBlock::completedContent() const {
    DevelopmentJSONObject fields = fields_;
    for (const auto& [name, value] : grown_) fields[name] = DevelopmentJSONValue(value);
    if (grownText_) fields["text"] = DevelopmentJSONValue(*grownText_);
    // Without argument pieces the block keeps the `input` it started with, so a tool call without
    // arguments can finish with an empty object.
    if (partialArguments_.empty()) return fields;
    auto input = fields.find("input");
    // Streamed arguments may only fill an `input` that began as an empty object; otherwise two
    // sources of arguments would compete.
    if (input == fields.end() || input->second.objectValue() == nullptr || !input->second.objectValue()->empty()) {
        invalidContent();
    }
    DevelopmentJSONValue arguments;
    try {
        arguments = json::decode<DevelopmentJSONValue>(json::parse(partialArguments_));
    } catch (const std::exception&) {
        throw DevelopmentAgentError::invalidTool(TessalModelDataText::claudeInvalidToolArguments());
    }
    // Valid JSON that is not an object, such as `[1]`, is refused as well.
    if (arguments.objectValue() == nullptr) {
        throw DevelopmentAgentError::invalidTool(TessalModelDataText::claudeInvalidToolArguments());
    }
    input->second = std::move(arguments);
    return fields;
}

// ---------------------------------------------------------------- stream

TessalAnthropicStream::TessalAnthropicStream(std::optional<std::string> model, std::optional<std::string> prefixDigest)
    : model_(std::move(model)), prefixDigest_(std::move(prefixDigest)) {}

// Made anew on the stack for each feed, so its references need to last only for that call.
struct TessalAnthropicStream::Events {
    TessalAnthropicStream& stream;
    const TextHandler& onText;

    void line() {
        // Cancellation is tested here too, so a chunk holding many lines does not have to be
        // finished first.
        if (task::isCancelled()) throw CancellationError();
    }
    // Names, ids, retries, comments.
    void otherLine(std::string_view line) {
        if (!text::isValidUtf8(line)) invalidEvent();
    }
    void tooLarge(std::string_view, std::string_view value) {
        // Badly encoded text takes precedence over the size error, in the overflowing value here
        // and in the data already held in `failTooLarge`.
        if (!text::isValidUtf8(value)) invalidEvent();
        stream.failTooLarge();
    }
    bool event(std::string& data) {
        stream.consumeEvent(data, onText);
        // False once the message is complete, which ends the reading even if bytes remain in the
        // chunk.
        return !stream.completed();
    }
};

// After completion or an earlier failure the bytes are dropped silently; a failed stream reports
// itself again in `finish`.
void TessalAnthropicStream::append(std::string_view bytes, const TextHandler& onText) {
    if (completed() || failed_) return;
    // Set first because an exception, even one thrown by `onText`, leaves through this function
    // and skips the reset below.
    failed_ = true;  // until the bytes were taken without a failure
    Events events{*this, onText};
    auto status = events_.feed(bytes, events);
    if (status == EventStreamReader::Status::lineTooLarge) failTooLarge();
    failed_ = false;
}

std::string TessalAnthropicStream::append(std::string_view bytes) {
    std::string visible;
    append(bytes, [&](std::string_view piece) { visible.append(piece); });
    return visible;
}

void TessalAnthropicStream::finish(const TextHandler& onText) {
    if (completed()) return;
    // The original error was already thrown by `append`; a later call gets only the incomplete
    // error.
    if (failed_) throw ModelProviderError::invalidResponse(TessalModelDataText::claudeStreamIncomplete());
    failed_ = true;
    Events events{*this, onText};
    auto status = events_.finish(events);
    if (status == EventStreamReader::Status::lineTooLarge) failTooLarge();
    // A body that ends cleanly but without "message_stop" counts as incomplete, even if text was
    // already handed out.
    if (!completed()) throw ModelProviderError::invalidResponse(TessalModelDataText::claudeStreamIncomplete());
    failed_ = false;
}

std::string TessalAnthropicStream::finish() {
    std::string visible;
    finish([&](std::string_view piece) { visible.append(piece); });
    return visible;
}

void TessalAnthropicStream::failTooLarge() const {
    // Data lines are checked for UTF-8 only when their event is read (the JSON reader
    // does it); one that came before this failure still fails first, as it always did.
    if (!text::isValidUtf8(events_.heldData())) invalidEvent();
    tooLarge();
}

void TessalAnthropicStream::appendOutput(std::string_view piece, const TextHandler& onText) {
    // Empty pieces never reach the handler.
    if (piece.empty()) return;
    // The check precedes both the copy and the call, so the handler never receives text that
    // `output_` does not hold.
    if (output_.size() + piece.size() > maximumOutputBytes) tooLarge();
    output_.append(piece);
    if (onText) onText(piece);
}

void TessalAnthropicStream::consumeEvent(std::string& data, const TextHandler& onText) {
    double deltaIndex = -1;
    std::string_view piece;
    // The quick path needs an open block and the matching index. On a mismatch the full path below
    // reads the event again and raises the error.
    if (activeBlock_ && readPlainTextDelta(data, deltaIndex, piece, piece_) &&
        deltaIndex == static_cast<double>(content_.size())) {
        appendOutput(activeBlock_->appendText(piece), onText);
        return;
    }
    const JsonView root = parsedEvent(data);
    // The members of the frequent events; the others read theirs when they come.
    auto [typeValue, index, delta] = root.members({"type", "index", "delta"});
    auto type = stringOf(typeValue);
    if (!type) invalidEvent();

    if (*type == "content_block_delta") {
        // The open block is not yet in `content_`: after two finished blocks the size is 2, and
        // the third block's start, deltas and stop must all carry index 2.
        if (!indexIs(index, content_.size()) || !isObject(delta) || !activeBlock_) invalidEvent();
        appendOutput(activeBlock_->append(*delta), onText);
    } else if (*type == "content_block_start") {
        // No block may open before the message starts, inside another block or after a stop reason
        // was given.
        if (!started_ || stopReason_ || activeBlock_ || !indexIs(index, content_.size()) ||
            !isObject(root.member("content_block"))) {
            invalidEvent();
        }
        auto fields = developmentJSONValue(*root.member("content_block"));
        const DevelopmentJSONObject& object = *fields.objectValue();
        auto blockType = object.find("type");
        if (object.empty() || blockType == object.end() || blockType->second.stringValue() == nullptr) invalidEvent();
        activeBlock_.emplace(object);
        // Text already present in the start event is shown now, since later deltas return only
        // their own pieces.
        appendOutput(activeBlock_->visibleText(), onText);
    } else if (*type == "content_block_stop") {
        if (!indexIs(index, content_.size()) || !activeBlock_) invalidEvent();
        DevelopmentJSONValue completedBlock = activeBlock_->completedContent();
        // Measured as compact JSON and summed over all finished blocks, so many small blocks are
        // bounded as well as one large one.
        contentBytes_ += json::compactByteCount(Json(completedBlock));
        if (contentBytes_ > maximumContentBytes) tooLarge();
        // Adding the block advances the expected index by one.
        content_.push_back(std::move(completedBlock));
        activeBlock_.reset();
    } else if (*type == "message_start") {
        auto message = root.member("message");
        if (started_ || !isObject(message)) invalidEvent();
        auto [role] = message->members({"role"});
        auto roleText = stringOf(role);
        if (!roleText || *roleText != "assistant") invalidEvent();
        started_ = true;
    } else if (*type == "message_delta") {
        if (!started_ || activeBlock_ || !isObject(delta)) invalidEvent();
        auto [stopReason] = delta->members({"stop_reason"});
        // A delta without a stop reason leaves an earlier one in place; a later reason replaces
        // it.
        if (auto reason = stringOf(stopReason)) stopReason_ = std::string(*reason);
    } else if (*type == "message_stop") {
        if (!started_ || activeBlock_ || !stopReason_) invalidEvent();
        // Setting the message is what makes `completed()` true. If the conversion throws, the
        // stream stays failed.
        completedMessage_ = TessalAnthropicWire::developmentMessage(content_, *stopReason_, model_, prefixDigest_);
    } else if (*type == "error") {
        // Only a fixed text is reported; the details in the service's event are not passed on.
        // Event types not named in this chain are ignored.
        throw ModelProviderError::invalidResponse(TessalModelDataText::claudeStreamError());
    }
}

}  // namespace tessal
