/*
 * Reads the output items of an answer into one assistant message and refuses what it does not
 * fully recognize. Total size is checked first, then each item is validated by its type while text
 * and calls are collected, and last come the rules that span items: call count, distinct call
 * identifiers and the presence of a real answer. Unknown keys are errors too, so a new server
 * field must be added to the matching key list. The raw items are kept beside the message and
 * later written into its continuation.
 */
#include "TessalModelData/Responses/TessalOpenAIResponsesOutput.h"

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <set>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/Json.h"
#include "Platform/Text.h"
#include "TessalLocalization/TessalModelDataText.h"

namespace tessal {
namespace {

const DevelopmentJSONValue* member(const DevelopmentJSONObject& object, std::string_view key) {
    auto found = object.find(std::string(key));
    return found == object.end() ? nullptr : &found->second;
}

// The string of a present member; null when absent or not a string (null included).
const std::string* stringMember(const DevelopmentJSONObject& object, std::string_view key) {
    const DevelopmentJSONValue* value = member(object, key);
    return value != nullptr ? value->stringValue() : nullptr;
}

// Checks for unknown keys, not for missing ones: an empty object passes, and required members are
// tested separately by the callers.
bool keysWithin(const DevelopmentJSONObject& object, std::initializer_list<std::string_view> allowed) {
    for (const auto& [key, value] : object) {
        bool known = false;
        for (std::string_view name : allowed) known = known || key == name;
        if (!known) return false;
    }
    return true;
}

[[noreturn]] void invalidItem() {
    throw ModelProviderError::invalidResponse(TessalModelDataText::invalidResponseItem());
}

[[noreturn]] void invalidCall() {
    throw DevelopmentAgentError::invalidTool(TessalModelDataText::serverInvalidNativeToolCall());
}

Json itemsJson(const DevelopmentJSONArray& items) {
    Json array = Json::array();
    for (const DevelopmentJSONValue& item : items) array.push_back(Json(item));
    return array;
}

}  // namespace

// The limit counts bytes, not characters: 256 two-byte letters are 512 bytes and pass, 257 are 514
// and fail.
bool TessalOpenAIResponsesOutput::validIdentifier(std::string_view identifier) {
    if (identifier.empty() || identifier.size() > 512 || !text::isValidUtf8(identifier)) return false;
    return !text::containsControlCharacters(identifier);
}

bool TessalOpenAIResponsesOutput::validToolName(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name) {
        bool allowed =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!allowed) return false;
    }
    return true;
}

// Joins the text parts of one message item. An empty content array gives an empty string here;
// whether the whole answer is empty is judged later in readMessage.
std::string TessalOpenAIResponsesOutput::messageText(const DevelopmentJSONObject& item) {
    if (!keysWithin(item, {"type", "id", "role", "status", "content", "phase"})) invalidItem();
    const std::string* role = stringMember(item, "role");
    if (role == nullptr || *role != "assistant") invalidItem();
    const DevelopmentJSONValue* content = member(item, "content");
    if (content == nullptr || content->arrayValue() == nullptr) invalidItem();
    if (const DevelopmentJSONValue* id = member(item, "id")) {
        if (id->stringValue() == nullptr || !validIdentifier(*id->stringValue())) invalidItem();
    }
    if (const DevelopmentJSONValue* phase = member(item, "phase")) {
        const std::string* text = phase->stringValue();
        // An absent or null phase is accepted and later counts as final text; an unknown string is
        // refused rather than taken for an answer.
        bool known = phase->isNull() || (text != nullptr && (*text == "commentary" || *text == "final_answer"));
        if (!known) invalidItem();
    }
    std::string result;
    for (const DevelopmentJSONValue& element : *content->arrayValue()) {
        const DevelopmentJSONObject* part = element.objectValue();
        if (part == nullptr) invalidItem();
        const std::string* type = stringMember(*part, "type");
        // Tested before the key check, because a refusal part has its own members and would
        // otherwise be reported as a malformed item instead of a declined request.
        if (type != nullptr && *type == "refusal") {
            throw ModelProviderError::invalidResponse(TessalModelDataText::modelDeclinedRequest());
        }
        if (!keysWithin(*part, {"type", "text", "annotations", "logprobs"})) invalidItem();
        if (type == nullptr || *type != "output_text") invalidItem();
        const std::string* text = stringMember(*part, "text");
        if (text == nullptr) invalidItem();
        result += *text;
    }
    return result;
}

// Turns one function_call item into a tool call. The call_id is required and becomes the call's
// identifier; the item's own id is optional, and is checked but not used in the call.
DevelopmentToolCall TessalOpenAIResponsesOutput::functionCall(const DevelopmentJSONObject& item) {
    if (!keysWithin(item, {"type", "id", "call_id", "name", "arguments", "status"})) invalidCall();
    const std::string* callID = stringMember(item, "call_id");
    if (callID == nullptr || !validIdentifier(*callID)) invalidCall();
    const std::string* name = stringMember(item, "name");
    if (name == nullptr || !validToolName(*name)) invalidCall();
    const std::string* arguments = stringMember(item, "arguments");
    // Limits the encoded string before it is parsed, so oversized arguments cost no parsing.
    if (arguments == nullptr || arguments->size() > maximumArgumentBytes) invalidCall();
    if (const DevelopmentJSONValue* id = member(item, "id")) {
        if (id->stringValue() == nullptr || !validIdentifier(*id->stringValue())) invalidItem();
    }
    // The arguments arrive as JSON text inside a string. Valid JSON of another kind, such as [1],
    // fails in the conversion to an object.
    DevelopmentJSONObject decoded = json::parse(*arguments).get<DevelopmentJSONObject>();
    return DevelopmentToolCall(*name, std::move(decoded), *callID);
}

// Reasoning adds nothing to the message; it is checked because the item is kept and replayed with
// the others. That is why the encrypted content must be present and not empty.
void TessalOpenAIResponsesOutput::validateReasoning(const DevelopmentJSONObject& item) {
    if (!keysWithin(item, {"type", "id", "encrypted_content", "summary", "status", "content"})) invalidItem();
    const std::string* id = stringMember(item, "id");
    if (id == nullptr || !validIdentifier(*id)) invalidItem();
    const std::string* encrypted = stringMember(item, "encrypted_content");
    if (encrypted == nullptr || encrypted->empty()) invalidItem();
    const DevelopmentJSONValue* summary = member(item, "summary");
    if (summary == nullptr || summary->arrayValue() == nullptr) invalidItem();
    if (const DevelopmentJSONValue* content = member(item, "content")) {
        // Content may be left out or be an empty array; null or an array with elements is refused.
        if (content->arrayValue() == nullptr || !content->arrayValue()->empty()) invalidItem();
    }
    for (const DevelopmentJSONValue& element : *summary->arrayValue()) {
        const DevelopmentJSONObject* part = element.objectValue();
        if (part == nullptr || !keysWithin(*part, {"type", "text"})) invalidItem();
        const std::string* type = stringMember(*part, "type");
        if (type == nullptr || *type != "summary_text" || stringMember(*part, "text") == nullptr) invalidItem();
    }
}

// Members are initialized in the order they are declared in the struct, so message reads
// receivedItems before items takes it over. Swapping the two declarations would make readMessage
// see a moved-from array.
TessalOpenAIResponsesOutput::TessalOpenAIResponsesOutput(DevelopmentJSONArray receivedItems)
    : message(readMessage(receivedItems)), items(std::move(receivedItems)) {}

DevelopmentMessage TessalOpenAIResponsesOutput::readMessage(const DevelopmentJSONArray& items) {
    // Counted where the items lie: a copy of a long answer only to measure it would cost
    // more than reading it.
    std::size_t itemsBytes = items.empty() ? 2 : 1 + items.size();  // brackets and commas
    // For three items the count starts at 1 + 3 = 4, two brackets and two commas, and each item
    // adds its compact size. A total of exactly maximumOutputBytes still passes.
    for (const DevelopmentJSONValue& item : items) itemsBytes += compactByteCount(item);
    if (itemsBytes > maximumOutputBytes) {
        throw ModelProviderError::invalidResponse(TessalModelDataText::oversizedResponse());
    }
    std::string answer;
    // Kept apart from answer, which also collects commentary: an answer of commentary alone is not
    // empty but is not final either.
    bool hasFinalText = false;
    std::vector<DevelopmentToolCall> calls;
    for (const DevelopmentJSONValue& value : items) {
        const DevelopmentJSONObject* item = value.objectValue();
        if (item == nullptr) invalidItem();
        const std::string* type = stringMember(*item, "type");
        // Applies to all item types before they are told apart. A missing status is accepted, a
        // present one must be "completed", and null is allowed for reasoning items alone.
        if (const DevelopmentJSONValue* status = member(*item, "status")) {
            const std::string* text = status->stringValue();
            bool completed = text != nullptr && *text == "completed";
            bool openReasoning = status->isNull() && type != nullptr && *type == "reasoning";
            if (!completed && !openReasoning) invalidItem();
        }
        if (type == nullptr) throw ModelProviderError::invalidResponse(TessalModelDataText::unsupportedOutputItem());
        if (*type == "message") {
            std::string text = messageText(*item);
            const std::string* phase = stringMember(*item, "phase");
            // messageText has already refused unknown phases, so what is left here is commentary,
            // final_answer, null or absent. Whitespace alone does not count as final text.
            if ((phase == nullptr || *phase != "commentary") && !text::isWhitespaceOrEmpty(text)) hasFinalText = true;
            if (answer.empty()) {
                answer = std::move(text);
            } else {
                answer += text;
            }
        } else if (*type == "function_call") {
            calls.push_back(functionCall(*item));
        } else if (*type == "reasoning") {
            validateReasoning(*item);
        } else {
            throw ModelProviderError::invalidResponse(TessalModelDataText::unsupportedOutputItem());
        }
    }
    std::set<std::string> identifiers;
    // A set drops repeats, so identifiers a, b, a give 2 entries for 3 calls and the comparison
    // below fails.
    for (const DevelopmentToolCall& call : calls) identifiers.insert(call.id.value_or(""));
    if (calls.size() > maximumToolCalls || identifiers.size() != calls.size()) {
        throw DevelopmentAgentError::invalidTool(TessalModelDataText::invalidOrDuplicateToolCallIDs());
    }
    // A reply that calls tools needs no text, so this check and the next apply just when there are
    // no calls. This one must come first: blank text also leaves hasFinalText false and would be
    // reported as mere commentary.
    if (calls.empty() && text::isWhitespaceOrEmpty(answer)) {
        throw ModelProviderError::invalidResponse(TessalModelDataText::serverNoAnswerOrTool());
    }
    if (calls.empty() && !hasFinalText) {
        throw ModelProviderError::invalidResponse(TessalModelDataText::interimCommentaryWithoutAnswer());
    }
    DevelopmentMessage message;
    message.role = "assistant";
    message.content = std::move(answer);
    // Left unset when there are no calls, so that the message does not carry an empty list.
    if (!calls.empty()) message.toolCalls = std::move(calls);
    return message;
}

// Serializes the complete items, reasoning included, into the continuation, together with the
// source tag and the model they came from. The stored message stays as it is; the result is a
// separate one.
DevelopmentMessage TessalOpenAIResponsesOutput::continuedMessage(const std::string& model) const {
    TessalModelContinuation continuation(std::string(continuationSource), model, json::writeCompact(itemsJson(items)));
    return message.replacingContinuation(std::move(continuation));
}

}  // namespace tessal
