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

// The words a reading name may hold beside its verbs: what it reads and how it narrows
// that. A hint is believed only for a name made of known words alone, since a changing
// verb of another language ("get_und_loeschen", "list_y_borrar") reads like an object; a
// word that is also a changing verb here ("tag", "post", "order") is known only in its
// plural, a noun's. Nouns are known in their plurals too ("users", "entries", "indexes").

// Articles, quantities, positions and qualifiers.
constexpr std::string_view kQualifierWords[] = {
    "a",       "about",      "across",    "active",   "after",    "all",    "an",      "annotated", "any",
    "as",      "at",         "available", "before",   "between",  "by",     "cached",  "closed",    "compatible",
    "current", "daily",      "default",   "detailed", "disabled", "each",   "enabled", "every",     "external",
    "first",   "for",        "forever",   "from",     "full",     "global", "in",      "installed", "internal",
    "into",    "large",      "last",      "latest",   "live",     "local",  "many",    "me",        "monthly",
    "more",    "my",         "near",      "nearby",   "new",      "next",   "of",      "offline",   "old",
    "on",      "online",     "open",      "other",    "over",     "own",    "pending", "per",       "plain",
    "prev",    "previous",   "private",   "public",   "raw",      "ready",  "recent",  "related",   "remote",
    "running", "saved",      "selected",  "self",     "similar",  "since",  "single",  "small",     "some",
    "starred", "structured", "supported", "the",      "tiny",     "to",     "today",   "top",       "unread",
    "until",   "upcoming",   "v",         "via",      "visible",  "weekly", "with",    "within",    "without",
};

// Things a tool reads, from a to l and from m to z.
constexpr std::string_view kThingWordsAToL[] = {
    "account",       "activity",    "address",     "agent",    "album",       "alert",       "answer",     "api",
    "app",           "application", "argument",    "article",  "artifact",    "asset",       "assignee",   "attachment",
    "attendee",      "attribute",   "audio",       "author",   "balance",     "blob",        "board",      "branch",
    "brand",         "breakpoint",  "bucket",      "bug",      "calendar",    "campaign",    "canvas",     "capability",
    "card",          "catalog",     "catalogue",   "category", "certificate", "channel",     "chapter",    "chart",
    "chat",          "chunk",       "city",        "class",    "client",      "cluster",     "code",       "codex",
    "collection",    "color",       "colour",      "column",   "comment",     "company",     "component",  "config",
    "configuration", "connection",  "console",     "constant", "contact",     "container",   "content",    "context",
    "contract",      "contributor", "country",     "coverage", "css",         "csv",         "currency",   "customer",
    "dashboard",     "data",        "database",    "dataset",  "date",        "day",         "db",         "definition",
    "dependency",    "deployment",  "description", "design",   "detail",      "device",      "diagnostic", "diff",
    "dir",           "directory",   "discussion",  "disk",     "dns",         "doc",         "document",   "dom",
    "domain",        "draft",       "edge",        "element",  "employee",    "endpoint",    "entity",     "entry",
    "env",           "environment", "error",       "event",    "example",     "exception",   "execution",  "expense",
    "extension",     "feature",     "feed",        "field",    "figure",      "file",        "flight",     "folder",
    "font",          "forecast",    "form",        "frame",    "function",    "gist",        "graph",      "group",
    "guide",         "hash",        "header",      "heading",  "health",      "help",        "history",    "holiday",
    "host",          "hotel",       "hour",        "html",     "http",        "https",       "icon",       "id",
    "identifier",    "image",       "incident",    "index",    "info",        "information", "input",      "insight",
    "instance",      "integration", "inventory",   "invoice",  "ip",          "issue",       "item",       "job",
    "json",          "key",         "keyword",     "kind",     "label",       "language",    "layer",      "layout",
    "library",       "license",     "limit",       "line",     "locale",      "location",
};
constexpr std::string_view kThingWordsMToZ[] = {
    "markdown",     "mcp",         "media",       "meeting",       "member",      "membership",
    "memory",       "menu",        "message",     "metadata",      "method",      "metric",
    "milestone",    "minute",      "model",       "module",        "month",       "name",
    "namespace",    "network",     "news",        "node",          "note",        "notebook",
    "notification", "number",      "object",      "option",        "org",         "organization",
    "origin",       "output",      "overview",    "owner",         "package",     "page",
    "param",        "parameter",   "participant", "partner",       "path",        "payment",
    "pdf",          "permission",  "person",      "phone",         "photo",       "picture",
    "pipeline",     "place",       "plan",        "platform",      "player",      "plugin",
    "pod",          "point",       "policy",      "pool",          "port",        "position",
    "pr",           "preference",  "preview",     "price",         "product",     "profile",
    "program",      "progress",    "project",     "prompt",        "property",    "provider",
    "quota",        "range",       "rate",        "recipient",     "record",      "reference",
    "region",       "registry",    "release",     "repo",          "repository",  "request",
    "requirement",  "resource",    "response",    "result",        "revision",    "role",
    "room",         "root",        "route",       "row",           "rule",        "runner",
    "sample",       "schema",      "scope",       "score",         "screen",      "screenshot",
    "script",       "section",     "selector",    "sender",        "sequence",    "server",
    "service",      "session",     "setting",     "shape",         "sheet",       "site",
    "size",         "skill",       "slide",       "snapshot",      "snippet",     "source",
    "space",        "span",        "spec",        "specification", "spreadsheet", "sprint",
    "sql",          "stack",       "stage",       "state",         "statement",   "station",
    "status",       "step",        "stock",       "storage",       "story",       "stream",
    "structure",    "style",       "subject",     "subscription",  "suggestion",  "sum",
    "summary",      "supplier",    "symbol",      "system",        "tab",         "table",
    "target",       "task",        "team",        "template",      "term",        "text",
    "theme",        "thread",      "ticket",      "time",          "timeline",    "timestamp",
    "timezone",     "title",       "token",       "tool",          "topic",       "total",
    "trace",        "transaction", "transcript",  "translation",   "tree",        "trend",
    "trip",         "type",        "uri",         "url",           "usage",       "user",
    "uuid",         "value",       "variable",    "variant",       "vendor",      "version",
    "video",        "viewer",      "vm",          "volume",        "warning",     "weather",
    "webhook",      "website",     "week",        "widget",        "wiki",        "window",
    "word",         "worker",      "workflow",    "workspace",     "xml",         "yaml",
    "year",         "zone",
};

// Plurals whose singulars are also changing verbs.
constexpr std::string_view kPluralOnlyWords[] = {
    "archives", "builds", "commits", "links", "logs", "orders", "posts", "reports", "reviews", "runs", "tags",
};

bool isObjectWord(std::string_view word) {
    const auto holds = [word](const auto& list) {
        return std::find(std::begin(list), std::end(list), word) != std::end(list);
    };
    return holds(kQualifierWords) || holds(kThingWordsAToL) || holds(kThingWordsMToZ) || holds(kPluralOnlyWords);
}

// A reading verb, a joining word, a number, or a known object word or its plural.
bool isKnownWord(std::string_view word) {
    if (isReadingVerb(word) || isJoiningWord(word) || isObjectWord(word)) return true;
    if (!word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return true;
    if (word.ends_with("ies") && word.size() > 3) {
        const std::string singular = std::string(word.substr(0, word.size() - 3)) + "y";
        if (isObjectWord(singular)) return true;
    }
    if (word.ends_with("es") && isObjectWord(word.substr(0, word.size() - 2))) return true;
    return word.ends_with("s") && isObjectWord(word.substr(0, word.size() - 1));
}

// Every word of `split` is one this rule knows; "look up" is a reading verb and "pull
// request" a thing read, though "pull" alone changes a copy, and an "s" after a word is
// its plural ("IDs" is id and s where the small letters start the next word).
bool holdsOnlyKnownWords(const std::vector<std::string>& split) {
    for (std::size_t index = 0; index < split.size(); ++index) {
        if (index > 0 && split[index] == "s") continue;
        if (index + 1 < split.size()) {
            const std::string& next = split[index + 1];
            if ((split[index] == "look" && next == "up") ||
                (split[index] == "pull" && (next == "request" || next == "requests"))) {
                ++index;
                continue;
            }
        }
        if (!isKnownWord(split[index])) return false;
    }
    return true;
}

bool isLower(char32_t c) { return c >= U'a' && c <= U'z'; }
bool isUpper(char32_t c) { return c >= U'A' && c <= U'Z'; }
bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// A letter, a number, or a mark that belongs to the letter before it ("de\u0301lete" is one
// word, not "de" and "lete").
bool isWordPart(char32_t scalar) { return text::isLetterOrNumber(scalar) || text::isMark(scalar); }

// Where a run of capitals that small letters follow ends: before its last capital, as
// in "HTTPPost" (http, post), or at the small letters, as in "getANDdelete" (get, and,
// delete). A name is read both ways, since either may hide a second verb.
enum class CapitalRun { lastCapitalStartsNextWord, smallLettersStartNextWord };

// "runQuery2" -> "run", "query", "2": a word ends at every change of case (a camel-case
// hump, the end of a capital run as `run` says), between letters and digits, and at every
// character that is neither letter, number nor mark. Each word is folded (case and
// accents), so "DÉLETE" is "delete".
std::vector<std::string> words(const std::vector<char32_t>& scalars, CapitalRun run) {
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
            const bool smallNext = index + 1 < scalars.size() && isLower(scalars[index + 1]);
            const bool afterCapitalRun = index > 1 && isUpper(previous) && isUpper(scalars[index - 2]);
            const bool hump = isUpper(scalar) && (isLower(previous) || isDigit(previous));
            const bool runEnds = run == CapitalRun::lastCapitalStartsNextWord
                                     ? isUpper(scalar) && isUpper(previous) && smallNext
                                     : isLower(scalar) && afterCapitalRun;
            if (hump || runEnds || isDigit(scalar) != isDigit(previous)) finish();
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

// Whether the clauses of `split` read: no writing verb and no word beyond plain letters
// and digits, and a reading verb after each joining word.
bool clausesRead(const std::vector<std::string>& split) {
    for (std::size_t index = 0; index < split.size(); ++index) {
        const std::string& word = split[index];
        if (!isPlainWord(word) || isWritingVerb(word)) return false;
        if (isJoiningWord(word) && !leadsWithReadingVerb(split, index + 1)) return false;
    }
    return true;
}

bool startsWithReadingVerb(std::string_view text) {
    return std::any_of(kReadingVerbs.begin(), kReadingVerbs.end(),
                       [&](std::string_view verb) { return text.starts_with(verb); });
}

// A run of capitals after a small letter ("listANDDELETE", "getUsersANDREMOVEThem") has
// no change of case to split it at, so it is read as every listed word it holds: a
// writing verb anywhere in it, or a joining word that no reading verb follows, is a
// second step.
bool capitalRunsRead(const std::vector<char32_t>& scalars) {
    for (std::size_t start = 1; start < scalars.size(); ++start) {
        if (!isUpper(scalars[start]) || !isLower(scalars[start - 1])) continue;
        std::size_t end = start;
        std::string run;
        while (end < scalars.size() && isUpper(scalars[end])) run += static_cast<char>(scalars[end++] - U'A' + U'a');
        if (run.size() < 2) continue;
        for (std::string_view verb : kWritingVerbs)
            if (run.find(verb) != std::string::npos) return false;
        // What a joining word leads into goes on past the run ("getANDlist").
        std::string clause = run;
        for (std::size_t after = end; after < scalars.size() && isLower(scalars[after]); ++after)
            clause += static_cast<char>(scalars[after]);
        for (std::string_view joining : kJoiningWords)
            for (auto at = run.find(joining); at != std::string::npos; at = run.find(joining, at + 1))
                if (!startsWithReadingVerb(std::string_view(clause).substr(at + joining.size()))) return false;
        start = end;
    }
    return true;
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
    // Every clause is a reading verb and its objects: after "and", "then" or "or" comes
    // another reading verb, or the name is read as one that also changes something. The
    // first word is read where a capital run gives its last capital to the next word
    // ("GETFile" is get and file); every later word is read both ways.
    const auto split = words(scalars, CapitalRun::lastCapitalStartsNextWord);
    if (!leadsWithReadingVerb(split, 0) || !clausesRead(split)) return false;
    const auto otherSplit = words(scalars, CapitalRun::smallLettersStartNextWord);
    if (!clausesRead(otherSplit) || !capitalRunsRead(scalars)) return false;
    // Every word is one this rule knows, in at least one of the two readings ("listURLs"
    // is list and urls only where the small letters start the next word).
    return holdsOnlyKnownWords(split) || holdsOnlyKnownWords(otherSplit);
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
