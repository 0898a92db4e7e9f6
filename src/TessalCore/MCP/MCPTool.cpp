#include "TessalCore/MCP/MCPTool.h"

#include <algorithm>
#include <array>

#include "Platform/JsonCoding.h"
#include "Platform/Text.h"

namespace tessal {
namespace {

// The hint comes from the server, which may be wrong or hostile: a name that says it
// sends, publishes, moves, deletes, installs or pays is never taken as read-only.
constexpr std::array<std::string_view, 73> kWritingVerbs{
    "execute",   "exec",    "run",       "eval",   "write",    "create", "update",   "delete",  "remove", "import",
    "export",    "edit",    "set",       "mutate", "send",     "post",   "publish",  "upload",  "put",    "patch",
    "insert",    "add",     "drop",      "move",   "rename",   "clear",  "reset",    "kill",    "stop",   "start",
    "submit",    "approve", "merge",     "push",   "commit",   "pay",    "transfer", "invite",  "share",  "archive",
    "restore",   "rm",      "rmdir",     "unlink", "truncate", "purge",  "wipe",     "destroy", "erase",  "format",
    "upsert",    "deploy",  "grant",     "revoke", "shutdown", "reboot", "spawn",    "chmod",   "chown",  "install",
    "uninstall", "restart", "overwrite", "append", "save",     "store",  "modify",   "replace", "apply",  "sync",
    "buy",       "order",   "cancel",
};

// A hint is believed only for a name that leads with one of these; a list of changing
// verbs cannot keep up with what servers name their tools.
constexpr std::array<std::string_view, 30> kReadingVerbs{
    "get",   "gets",    "list",    "lists",    "read",     "reads",     "search", "searches", "find", "finds",
    "fetch", "fetches", "query",   "queries",  "describe", "describes", "show",   "shows",    "view", "views",
    "count", "counts",  "inspect", "inspects", "lookup",   "lookups",   "browse", "browses",  "stat", "stats",
};

// Words that join a second step to the first ("get_and_terminate", "read_then_email",
// "get_or_provision"): what follows one is a clause of its own.
constexpr std::array<std::string_view, 14> kJoiningWords{
    "and", "or", "then", "also", "plus", "else", "otherwise", "nor", "but", "if", "unless", "when", "whenever", "while",
};

bool isReadingVerb(std::string_view word) {
    return std::find(kReadingVerbs.begin(), kReadingVerbs.end(), word) != kReadingVerbs.end();
}

bool isJoiningWord(std::string_view word) {
    return std::find(kJoiningWords.begin(), kJoiningWords.end(), word) != kJoiningWords.end();
}

bool isWritingVerb(std::string_view word) {
    return std::find(kWritingVerbs.begin(), kWritingVerbs.end(), word) != kWritingVerbs.end();
}

bool isLower(char32_t c) { return c >= U'a' && c <= U'z'; }
bool isUpper(char32_t c) { return c >= U'A' && c <= U'Z'; }
bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// A letter, a number, or a mark that belongs to the letter before it ("de\u0301lete" is one
// word, not "de" and "lete").
bool isWordPart(char32_t scalar) { return text::isLetterOrNumber(scalar) || text::isMark(scalar); }

// "runQuery2" -> "run", "query", "2"; "HTTPPost" -> "http", "post": a word ends at a
// camel-case hump, between letters and digits, at the last capital of a capital run
// that a small letter follows, and at every character that is neither letter, number
// nor mark. Each word is folded (case and accents), so "DÉLETE" is "delete".
std::vector<std::string> words(const std::vector<char32_t>& scalars) {
    std::vector<std::string> result;
    std::string current;
    auto finish = [&] {
        if (!current.empty()) result.push_back(text::caseAndAccentFolded(current));
        current.clear();
    };
    for (std::size_t index = 0; index < scalars.size(); ++index) {
        const char32_t scalar = scalars[index];
        if (!isWordPart(scalar)) {
            finish();
            continue;
        }
        if (index > 0 && text::isLetterOrNumber(scalar) && text::isLetterOrNumber(scalars[index - 1])) {
            const char32_t previous = scalars[index - 1];
            const bool next = index + 1 < scalars.size() && isLower(scalars[index + 1]);
            if ((isUpper(scalar) && (isLower(previous) || isDigit(previous))) ||
                (isUpper(scalar) && isUpper(previous) && next) || (isDigit(scalar) != isDigit(previous)))
                finish();
        }
        current += text::fromScalar(scalar);
    }
    finish();
    return result;
}

// A word this rule can read: ASCII letters and digits once folded. A word in another
// script, or one with a look-alike letter ("dеlete" with a Cyrillic "е"), cannot be told
// from a changing verb, so the hint is not believed for it.
bool isPlainWord(std::string_view word) {
    return std::all_of(word.begin(), word.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

// The clause that starts at `index` leads with a reading verb ("lookUp" and "look_up"
// are the one reading verb of two words).
bool leadsWithReadingVerb(const std::vector<std::string>& split, std::size_t index) {
    while (index < split.size() && isJoiningWord(split[index])) ++index;  // "and then"
    if (index >= split.size()) return false;
    if (isReadingVerb(split[index])) return true;
    return index + 1 < split.size() && split[index] == "look" && split[index + 1] == "up";
}

}  // namespace

bool MCPTool::isReadOnly() const {
    if (!annotations || annotations->empty()) return false;
    auto hint = annotations->find("readOnlyHint");
    if (hint == annotations->end() || hint->second.boolValue() != std::optional<bool>(true)) return false;
    const auto scalars = text::scalars(text::sanitizeUtf8(name));
    // A character that cannot be seen could join or split the words the reader sees.
    for (char32_t scalar : scalars)
        if (text::isHidden(scalar)) return false;
    const auto split = words(scalars);
    // Every clause is a reading verb and its objects: after "and", "then" or "or" comes
    // another reading verb, or the name is read as one that also changes something.
    if (!leadsWithReadingVerb(split, 0)) return false;
    for (std::size_t index = 0; index < split.size(); ++index) {
        const std::string& word = split[index];
        if (!isPlainWord(word) || isWritingVerb(word)) return false;
        if (isJoiningWord(word) && !leadsWithReadingVerb(split, index + 1)) return false;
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
