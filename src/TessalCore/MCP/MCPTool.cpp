#include "TessalCore/MCP/MCPTool.h"

#include "Platform/JsonCoding.h"
#include "TessalCore/MCP/MCPToolName.h"

namespace tessal {

bool MCPTool::isReadOnly() const {
    if (!annotations || annotations->empty()) return false;
    auto hint = annotations->find("readOnlyHint");
    if (hint == annotations->end() || hint->second.boolValue() != std::optional<bool>(true)) return false;
    // The hint comes from the server, which may be wrong: a name that says it changes
    // something is never taken as read-only.
    return !mcp_tool_names::mayChange(name);
}

void to_json(Json& json, const MCPTool& tool) {
    json::ObjectWriter writer(4);
    writer.add("name", tool.name);
    if (tool.description) writer.add("description", *tool.description);
    writer.add("inputSchema", Json(tool.inputSchema));
    if (tool.annotations) writer.add("annotations", Json(*tool.annotations));
    json = writer.take();
}

void from_json(const Json& json, MCPTool& tool) {
    json::requireObject(json);
    tool.name = json::requiredString(json, "name");
    tool.description = json::optionalString(json, "description");
    tool.inputSchema = json::requiredMember<DevelopmentJSONObject>(json, "inputSchema");
    tool.annotations = json::optionalMember<DevelopmentJSONObject>(json, "annotations");
}

std::size_t compactByteCount(const MCPTool& tool) {
    // The members to_json writes, in braces with a comma between each two.
    std::size_t count = 1 + json::compactStringByteCount("name") + 1 + json::compactStringByteCount(tool.name);
    if (tool.description) {
        count += 1 + json::compactStringByteCount("description") + 1 + json::compactStringByteCount(*tool.description);
    }
    count += 1 + json::compactStringByteCount("inputSchema") + 1 + compactByteCount(tool.inputSchema);
    if (tool.annotations) {
        count += 1 + json::compactStringByteCount("annotations") + 1 + compactByteCount(*tool.annotations);
    }
    return count + 1;
}

}  // namespace tessal
