/*
 * Turns a tool call's result into JSON and back, and flattens it into one length-limited text.
 * Decoding fills the content items, structured value and error flag that encoding writes out
 * again. The flattened text draws on the first two and leaves the error flag out, so a caller must
 * check that itself.
 */
#include "TessalCore/MCP/MCPToolResult.h"

#include "Platform/JsonCoding.h"
#include "Platform/Text.h"

namespace tessal {
namespace {

// The first match wins: the item's own text, then its resource's text, then a label, so an image
// item without text gives "[MCP image content]". A "text" that is not a string falls through; an
// empty one still counts and leaves a blank line.
std::optional<std::string> part(const DevelopmentJSONObject& item) {
    auto text = item.find("text");
    if (text != item.end() && text->second.stringValue()) return *text->second.stringValue();
    auto resource = item.find("resource");
    if (resource != item.end()) {
        if (const DevelopmentJSONObject* object = resource->second.objectValue()) {
            auto resourceText = object->find("text");
            if (resourceText != object->end() && resourceText->second.stringValue()) {
                return *resourceText->second.stringValue();
            }
        }
    }
    auto type = item.find("type");
    if (type != item.end() && type->second.stringValue()) return "[MCP " + *type->second.stringValue() + " content]";
    return std::nullopt;
}

}  // namespace

std::string MCPToolResult::readableText() const {
    std::vector<std::string> parts;
    for (const DevelopmentJSONObject& item : content) {
        if (auto text = part(item)) parts.push_back(std::move(*text));
    }
    if (structuredContent) {
        try {
            parts.push_back(json::writeCompact(Json(*structuredContent)));
        } catch (...) {
            // A value that cannot be written adds nothing.
        }
    }
    std::string joined;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        if (index > 0) joined.push_back('\n');
        joined += parts[index];
    }
    // Bytes are compared first: a grapheme takes at least one byte, so text within the limit in
    // bytes needs no grapheme scan.
    if (joined.size() <= maximumReadableCharacters) return joined;
    return text::graphemePrefix(joined, maximumReadableCharacters);
}

void to_json(Json& json, const MCPToolResult& result) {
    json::ObjectWriter writer(3);
    Json content = Json::array();
    for (const DevelopmentJSONObject& item : result.content) content.push_back(Json(item));
    writer.add("content", std::move(content));
    if (result.structuredContent) writer.add("structuredContent", Json(*result.structuredContent));
    writer.add("isError", result.isError);
    json = writer.take();
}

void from_json(const Json& json, MCPToolResult& result) {
    json::requireObject(json);
    // Clears items left from an earlier use of `result`, since a reply without "content" assigns
    // none.
    result.content.clear();
    if (const Json* content = json::optionalValue(json, "content")) {
        result.content = json::decodeArray<DevelopmentJSONObject>(*content, "content");
    }
    result.structuredContent = json::optionalMember<DevelopmentJSONValue>(json, "structuredContent");
    result.isError = json::optionalBool(json, "isError").value_or(false);
}

}  // namespace tessal
