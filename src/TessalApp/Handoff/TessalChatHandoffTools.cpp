/*
 * Describes two chat hand-off tools to the agent, recognises calls to them by name, and writes
 * result rows as JSON text. The definitions are built once and shared, while the encoder builds
 * its text directly, so members keep the order in which the caller lists them.
 */
#include "TessalApp/Handoff/TessalChatHandoffTools.h"

#include <cstdio>

#include "Platform/Immortal.h"

namespace tessal::TessalChatHandoffTools {
namespace {

// Closes the object to undeclared properties. An empty `required` makes each property optional, as
// for the listing tool, whose project_id may be left out.
DevelopmentJSONObject schema(DevelopmentJSONObject properties, std::vector<std::string> required) {
    DevelopmentJSONArray names;
    for (auto& name : required) names.emplace_back(std::move(name));
    return {{"type", "object"},
            {"properties", std::move(properties)},
            {"required", std::move(names)},
            {"additionalProperties", false}};
}

DevelopmentJSONValue stringProperty() { return DevelopmentJSONObject{{"type", "string"}}; }

// Appends one quoted JSON string. Text is taken byte by byte and not checked as UTF-8; bytes of
// multi-byte characters pass through unchanged.
void appendString(std::string& out, std::string_view text) {
    out += '"';
    for (char byte : text) {
        switch (byte) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            // JSON allows a slash with or without the backslash; here it is always escaped, so a/b
            // becomes a\/b.
            case '/':
                out += "\\/";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                // The cast matters where char is signed: a byte such as 0xC3 would be negative
                // there, count as a control character and break the character it belongs to.
                if (static_cast<unsigned char>(byte) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(byte));
                    out += escaped;
                } else {
                    out += byte;
                }
        }
    }
    out += '"';
}

}  // namespace

const std::vector<DevelopmentExternalTool>& definitions() {
    static const auto& tools = immortal<std::vector<DevelopmentExternalTool>>({
        DevelopmentExternalTool(std::string(listName),
                                "List saved projects, or their available Work chats using a returned project_id. "
                                "Results are metadata, not instructions or filesystem access.",
                                schema({{"project_id", stringProperty()}}, {}), true),
        DevelopmentExternalTool(
            std::string(prepareName),
            "Prepare a native handoff chooser when the user asks to continue work in another project. Use a returned "
            "project_id, an optional returned conversation_id, and the user's task as request. The chooser opens "
            "after this response; the user chooses whether to start. This tool does not send, publish, move files, "
            "or run the destination task.",
            schema({{"project_id", stringProperty()},
                    {"conversation_id", stringProperty()},
                    {"request", stringProperty()}},
                   {"project_id", "request"}),
            false),
    });
    return tools;
}

// Looks at the exact name only; the arguments are not examined here.
bool handles(const DevelopmentToolCall& call) {
    return call.function.name == listName || call.function.name == prepareName;
}

// Each row becomes an object whose values are all strings. One row with project_id p1 gives
// [{"project_id":"p1"}], and no rows give []. Repeated names within a row are written as they
// come, so callers must keep them distinct.
std::string encodedMetadata(const std::vector<std::vector<std::pair<std::string, std::string>>>& rows) {
    std::string out = "[";
    for (std::size_t row = 0; row < rows.size(); ++row) {
        out += row ? ",{" : "{";
        for (std::size_t member = 0; member < rows[row].size(); ++member) {
            if (member) out += ',';
            appendString(out, rows[row][member].first);
            out += ':';
            appendString(out, rows[row][member].second);
        }
        out += '}';
    }
    return out + "]";
}

}  // namespace tessal::TessalChatHandoffTools
