/*
 * Converts a tool call between the transcript, where the arguments are a JSON object, and the
 * wire, where they are a string holding JSON text. The constructor goes outward and nativeCall
 * comes back, and both apply the same test to the identifier. Reading from JSON checks only that
 * the members exist with the right types; the call's type, identifier and arguments are judged
 * when nativeCall runs.
 */
#include "TessalModelData/Compatible/TessalCompatibleToolCall.h"

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "Platform/JsonCoding.h"
#include "Platform/Text.h"
#include "TessalLocalization/TessalModelDataText.h"

namespace tessal {

namespace {

// The length is counted in graphemes, not bytes: an "e" followed by a combining acute accent takes
// three bytes but counts as one.
bool isUsableID(std::string_view id) {
    return !id.empty() && text::graphemeCount(id) <= TessalCompatibleToolCall::maximumIDCharacters;
}

}  // namespace

TessalCompatibleToolCall::TessalCompatibleToolCall(const DevelopmentToolCall& call) {
    if (!call.id || !isUsableID(*call.id)) {
        throw DevelopmentAgentError::invalidTool(TessalModelDataText::missingNativeToolCallID());
    }
    id = *call.id;
    type = "function";
    function.name = call.function.name;
    // The object {"path": "a"} becomes the text {"path":"a"}, stored as a string.
    function.arguments = text::sanitizeUtf8(json::writeCompact(Json(call.function.arguments)));
}

DevelopmentToolCall TessalCompatibleToolCall::nativeCall() const {
    // The size is measured in bytes and checked before the parse, so oversized arguments are never
    // parsed.
    if (type != "function" || !isUsableID(id) || function.arguments.size() > maximumArgumentBytes) {
        throw DevelopmentAgentError::invalidTool(TessalModelDataText::invalidNativeToolCall());
    }
    Json arguments = json::parse(function.arguments);
    // Valid JSON is not enough: arguments of [1] parse but are refused here.
    json::requireObject(arguments, "arguments");
    return DevelopmentToolCall(function.name, json::decode<DevelopmentJSONObject>(arguments), id);
}

void to_json(Json& json, const TessalCompatibleToolFunction& function) {
    json = Json::object();
    json["name"] = function.name;
    // Written as a JSON string, so the quotes inside the arguments are escaped in the body.
    json["arguments"] = function.arguments;
}

void from_json(const Json& json, TessalCompatibleToolFunction& function) {
    json::requireObject(json);
    TessalCompatibleToolFunction decoded;
    decoded.name = json::requiredString(json, "name");
    decoded.arguments = json::requiredString(json, "arguments");
    function = std::move(decoded);
}

void to_json(Json& json, const TessalCompatibleToolCall& call) {
    json = Json::object();
    json["id"] = call.id;
    json["type"] = call.type;
    json["function"] = call.function;
}

void from_json(const Json& json, TessalCompatibleToolCall& call) {
    json::requireObject(json);
    TessalCompatibleToolCall decoded;
    decoded.id = json::requiredString(json, "id");
    decoded.type = json::requiredString(json, "type");
    decoded.function = json::requiredMember<TessalCompatibleToolFunction>(json, "function");
    // Assigned last, so a missing member leaves the caller's call unchanged.
    call = std::move(decoded);
}

}  // namespace tessal
