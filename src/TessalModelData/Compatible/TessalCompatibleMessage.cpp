/*
 * Carries a message between the transcript and the wire. The constructor builds the wire form from
 * a transcript message and applies the rules on identifiers, to_json writes it out, and from_json
 * reads a server's message with checks on the JSON shape only. Optional fields keep absent apart
 * from empty throughout, which decides whether a key is written at all.
 */
#include "TessalModelData/Compatible/TessalCompatibleMessage.h"

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "Platform/JsonCoding.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/Compatible/TessalDeepSeekReplayScope.h"

namespace tessal {

TessalCompatibleMessage::TessalCompatibleMessage(const DevelopmentMessage& message,
                                                 const TessalDeepSeekReplayScope* scope)
    : role(message.role), content(message.content), images(message.images) {
    // An empty list stays set here and is later written as [].
    if (message.toolCalls) {
        toolCalls.emplace();
        toolCalls->reserve(message.toolCalls->size());
        for (const auto& call : *message.toolCalls) {
            toolCalls->emplace_back(call);
        }
    }
    // Without a scope the field stays unset, so to_json leaves "reasoning_content" out.
    if (scope != nullptr) {
        reasoningContent = scope->reasoning(message);
    }
    // The identifier is copied for this role alone; on a message of another role it is dropped.
    if (role == "tool") {
        if (!message.toolCallID || message.toolCallID->empty()) {
            throw DevelopmentAgentError::invalidTool(TessalModelDataText::missingToolResultAssociation());
        }
        toolCallID = message.toolCallID;
    }
}

void to_json(Json& json, const TessalCompatibleMessage& message) {
    json = Json::object();
    json["role"] = message.role;
    // An empty image list takes the plain string form below, the same as no list.
    if (message.images && !message.images->empty()) {
        Json parts = Json::array();
        Json textPart = Json::object();
        textPart["type"] = "text";
        // The text part comes first even when there is no content; it then holds an empty string.
        textPart["text"] = message.content.value_or("");
        parts.push_back(std::move(textPart));
        for (const auto& image : *message.images) {
            Json url = Json::object();
            // The image bytes travel inside the URL itself: an image/png whose data were the bytes
            // of "Man" would give "data:image/png;base64,TWFu".
            url["url"] = "data:" + image.mimeType + ";base64," + json::base64Encode(image.data);
            Json imagePart = Json::object();
            imagePart["type"] = "image_url";
            imagePart["image_url"] = std::move(url);
            parts.push_back(std::move(imagePart));
        }
        json["content"] = std::move(parts);
    } else if (message.content) {
        // An empty string is still written; only absent content leaves the key out.
        json["content"] = *message.content;
    }
    if (message.toolCalls) {
        Json calls = Json::array();
        for (const auto& call : *message.toolCalls) {
            calls.push_back(call);
        }
        json["tool_calls"] = std::move(calls);
    }
    if (message.toolCallID) {
        json["tool_call_id"] = *message.toolCallID;
    }
    if (message.reasoningContent) {
        json["reasoning_content"] = *message.reasoningContent;
    }
}

void from_json(const Json& json, TessalCompatibleMessage& message) {
    json::requireObject(json);
    TessalCompatibleMessage decoded;
    decoded.role = json::requiredString(json, "role");
    decoded.content = json::optionalString(json, "content");
    // A null pointer means there is no list to read, and toolCalls stays unset.
    if (const Json* calls = json::optionalValue(json, "tool_calls")) {
        decoded.toolCalls = json::decodeArray<TessalCompatibleToolCall>(*calls, "tool_calls");
    }
    decoded.toolCallID = json::optionalString(json, "tool_call_id");
    decoded.reasoningContent = json::optionalString(json, "reasoning_content");
    message = std::move(decoded);
}

}  // namespace tessal
