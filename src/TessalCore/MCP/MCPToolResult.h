#pragma once

// The result of one MCP tool call: the server's content items, structured content and
// error flag, and the text the agent's model receives.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "ModelDomain/Development/DevelopmentJSONValue.h"
#include "Platform/Json.h"

namespace tessal {

struct MCPToolResult {
    static constexpr std::size_t maximumReadableCharacters = 48000;

    std::vector<DevelopmentJSONObject> content;
    std::optional<DevelopmentJSONValue> structuredContent;
    bool isError = false;

    // One part per content item (its text, its resource's text, or "[MCP <type>
    // content]"), then the structured content as compact JSON, joined by line feeds and
    // cut to the first 48,000 characters.
    std::string readableText() const;

    bool operator==(const MCPToolResult&) const = default;
};

// Every key optional when reading; "isError" is true only for JSON true, and another
// type than a Boolean or null fails.
void to_json(Json& json, const MCPToolResult& result);
void from_json(const Json& json, MCPToolResult& result);

}  // namespace tessal
