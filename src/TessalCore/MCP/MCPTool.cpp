#include "TessalCore/MCP/MCPTool.h"

#include <array>

#include "Platform/JsonCoding.h"
#include "Platform/Text.h"

namespace tessal {
namespace {

// The hint comes from the server, which may be wrong or hostile: a name that says it
// sends, publishes, moves or pays is never taken as read-only.
constexpr std::array<std::string_view, 41> kWritingVerbs{
    "execute", "exec",   "run",    "eval",     "write",  "create",  "update",  "delete",  "remove", "import",  "export",
    "edit",    "set",    "mutate", "send",     "post",   "publish", "upload",  "put",     "patch",  "insert",  "add",
    "drop",    "move",   "rename", "clear",    "reset",  "kill",    "stop",    "start",   "submit", "approve", "merge",
    "push",    "commit", "pay",    "transfer", "invite", "share",   "archive", "restore",
};

bool isLowerOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }

// "runQuery" -> "run", "query": camel-case humps become separators, then every
// character that is neither a letter nor a number splits.
std::vector<std::string> words(std::string_view name) {
    std::string separated;
    separated.reserve(name.size() + 8);
    for (std::size_t index = 0; index < name.size(); ++index) {
        separated.push_back(name[index]);
        if (index + 1 < name.size() && isLowerOrDigit(name[index]) && isUpper(name[index + 1])) {
            separated.push_back('_');
            separated.push_back(name[++index]);
        }
    }
    std::vector<std::string> result;
    std::string current;
    for (char32_t scalar : text::scalars(text::lowercased(text::sanitizeUtf8(separated)))) {
        if (text::isLetterOrNumber(scalar)) {
            current += text::fromScalar(scalar);
        } else if (!current.empty()) {
            result.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) result.push_back(std::move(current));
    return result;
}

}  // namespace

bool MCPTool::isReadOnly() const {
    if (!annotations || annotations->empty()) return false;
    auto hint = annotations->find("readOnlyHint");
    if (hint == annotations->end() || hint->second.boolValue() != std::optional<bool>(true)) return false;
    for (const std::string& word : words(name)) {
        for (std::string_view verb : kWritingVerbs) {
            if (word == verb) return false;
        }
    }
    return true;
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
