/*
 * Reads MCP messages through visitors that keep the few members needed and skip the rest. A first
 * pass fills MCPReplyHead, including which occurrence of a repeated "result" and "tools" counts;
 * for a page of tools, a second pass over the same text enters just those occurrences. Each tool
 * is decoded when its object ends, then added to the list or noted as left out. Breaking a limit
 * of the whole list makes the page fail once it has been read.
 */
#include "TessalCore/MCP/MCPMessageReader.h"

#include <cmath>

#include "ModelDomain/Development/DevelopmentJSONReader.h"
#include "Platform/Json.h"
#include "Platform/Text.h"
#include "TessalCore/MCP/MCPClient.h"
#include "TessalCore/MCP/MCPError.h"

namespace tessal {
namespace {

using MCPValueKind = DevelopmentJSONValue::Kind;

bool isToolNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '-';
}

// Why a decoded tool breaks the tool limits, or none when it keeps them.
std::optional<MCPLeftOutTool::Reason> brokenToolLimit(const MCPTool& tool) {
    using Reason = MCPLeftOutTool::Reason;
    // size() counts bytes, which equals characters for any name that passes the loop below, as
    // that admits ASCII alone.
    if (tool.name.empty() || tool.name.size() > MCPClient::maximumToolNameCharacters) return Reason::invalidName;
    for (char c : tool.name) {
        if (!isToolNameCharacter(c)) return Reason::invalidName;
    }
    auto type = tool.inputSchema.find("type");
    // The value must be the string itself; a list such as ["object", "null"] does not match.
    if (type == tool.inputSchema.end() || type->second != DevelopmentJSONValue("object")) return Reason::invalidSchema;
    if (tool.description && tool.description->size() > MCPClient::maximumToolDescriptionBytes) return Reason::tooLarge;
    // Catches a tool whose members each fit the limit but together exceed it, such as two members
    // of 60% each.
    if (compactByteCount(tool) > MCPClient::maximumToolBytes) return Reason::tooLarge;
    return std::nullopt;
}

const char* kindText(MCPValueKind kind) {
    switch (kind) {
        case MCPValueKind::string:
            return "a string";
        case MCPValueKind::number:
            return "a number";
        case MCPValueKind::boolean:
            return "a Boolean";
        case MCPValueKind::object:
            return "an object";
        case MCPValueKind::array:
            return "an array";
        case MCPValueKind::null:
            break;
    }
    return "null";
}

[[noreturn]] void typeMismatch(std::string_view path, std::string_view expected, MCPValueKind found) {
    json::fail(path, "Expected " + std::string(expected) + " but found " + kindText(found) + ".");
}

// Keeps the members that have a slot and passes over the others. begin() asks to build a value for
// those keys alone, which is why value() can use the slot without a null check. A repeated key
// overwrites the earlier value, so the last one counts.
class MCPEnvelopeVisitor : public DevelopmentJSONVisitor {
public:
    MCPEnvelope envelope;

    Take begin(const Place& place, Kind kind) override {
        if (place.depth == 0) {
            // An envelope that is not an object is an error here, while MCPReplyHeadVisitor skips
            // such a root and leaves its head unfilled.
            if (kind != Kind::object) typeMismatch({}, "an object", kind);
            return enter();
        }
        return slot(place.key) ? build() : skip();
    }
    void value(const Place& place, DevelopmentJSONValue value) override { *slot(place.key) = std::move(value); }

private:
    std::optional<DevelopmentJSONValue>* slot(std::string_view key) {
        if (key == "jsonrpc") return &envelope.jsonrpc;
        if (key == "id") return &envelope.id;
        if (key == "method") return &envelope.method;
        return nullptr;
    }
};

// Collects the head of a reply so that the last of several equal keys counts: beginMember() clears
// what an earlier "error" or "result" left. Both kinds of nested member arrive at depth 2, so
// inside_ tells them apart.
class MCPReplyHeadVisitor : public DevelopmentJSONVisitor {
public:
    explicit MCPReplyHeadVisitor(MCPReplyHead::Result mode) : mode_(mode) {}

    MCPReplyHead head;

    Take begin(const Place& place, Kind kind) override {
        if (place.depth == 0) return kind == Kind::object ? enter() : skip();
        if (place.depth == 1) return beginMember(place.key, kind);
        if (inside_ == Inside::error) {
            // Any member sets this, known or not, so an error object without "code" still differs
            // from an empty one.
            head.errorHasMembers = true;
            return place.key == "code" ? build() : skip();
        }
        if (place.key == "tools") {
            // The last occurrence and its kind win: for "tools": 1 followed by "tools": [] the
            // number ends at 2 and toolsIsArray is true.
            head.toolsOccurrence = ++toolsSeen_;
            head.toolsIsArray = kind == Kind::array;
        }
        return place.key == "nextCursor" ? build() : skip();
    }

    void value(const Place& place, DevelopmentJSONValue value) override {
        if (place.depth == 2) {
            (inside_ == Inside::error ? head.errorCode : head.nextCursor) = std::move(value);
        } else if (place.key == "jsonrpc") {
            head.jsonrpc = std::move(value);
        } else if (place.key == "id") {
            head.id = std::move(value);
        } else {
            // The remaining case is a "result" built whole, which beginMember() allows for objects
            // alone, so objectValue() has an object to give.
            head.result = std::move(*value.objectValue());
        }
    }

    void end(const Place& place, Kind) override {
        if (place.depth == 1) inside_ = Inside::nothing;
    }

private:
    enum class Inside { nothing, error, result };

    Take beginMember(std::string_view key, Kind kind) {
        if (key == "jsonrpc" || key == "id") return build();
        if (key == "error") {
            // Cleared before the kind is tested, so a later "error": null also wipes out an
            // earlier error object.
            head.errorHasMembers = false;
            head.errorCode.reset();
            if (kind != Kind::object) return skip();
            inside_ = Inside::error;
            return enter();
        }
        if (key != "result") return skip();
        // Counts every "result", objects or not, because the second pass counts them the same way.
        // The tools count restarts, as it is relative to one result.
        head.resultOccurrence = ++resultsSeen_;
        head.resultIsObject = kind == Kind::object;
        head.result.clear();
        head.toolsIsArray = false;
        head.nextCursor.reset();
        head.toolsOccurrence = 0;
        toolsSeen_ = 0;
        if (kind != Kind::object) return skip();
        // Built as one value instead of entered, so the tools fields and nextCursor stay cleared
        // in this mode.
        if (mode_ == MCPReplyHead::Result::whole) return build();
        inside_ = Inside::result;
        return enter();
    }

    MCPReplyHead::Result mode_;
    Inside inside_ = Inside::nothing;
    std::size_t resultsSeen_ = 0;
    std::size_t toolsSeen_ = 0;
};

}  // namespace

MCPEnvelope MCPEnvelope::read(std::string_view text) {
    MCPEnvelopeVisitor visitor;
    readDevelopmentJSON(text, visitor);
    return std::move(visitor.envelope);
}

MCPReplyHead MCPReplyHead::read(std::string_view text, Result result) {
    MCPReplyHeadVisitor visitor(result);
    readDevelopmentJSON(text, visitor);
    return std::move(visitor.head);
}

// Reads the elements of the page's "tools" one at a time: the four members a tool has
// are built up to the tool limit, everything else is passed over.
class MCPToolList::PageVisitor : public DevelopmentJSONVisitor {
public:
    // Keeps references, so both objects must outlive the pass.
    PageVisitor(MCPToolList& list, const MCPReplyHead& head) : list_(list), head_(head) {}

    Take begin(const Place& place, Kind kind) override {
        switch (place.depth) {
            case 0:
                return enter();
            case 1:
                // The counter moves only when the key matches, because && stops early. For two
                // "result" members with resultOccurrence 2, the first is skipped and the second
                // entered.
                return place.key == "result" && ++resultsSeen_ == head_.resultOccurrence ? enter() : skip();
            case 2:
                // A toolsOccurrence of 0, left by a result without tools, matches nothing, since
                // the first count is already 1.
                return place.key == "tools" && ++toolsSeen_ == head_.toolsOccurrence ? enter() : skip();
            case 3:
                if (kind != Kind::object) typeMismatch(json::indexPath("tools", place.index), "an object", kind);
                // Without this reset, a tool lacking a description would take over the previous
                // tool's.
                members_ = {};
                return enter();
            default:
                return slot(place.key) ? build(MCPClient::maximumToolBytes) : skip();
        }
    }
    void value(const Place& place, DevelopmentJSONValue value) override {
        Kind kind = value.kind();
        *slot(place.key) = Member{kind, std::move(value)};
    }
    // The kind is kept without the value, so decoded() can still report a wrong type before it
    // treats the member as too long.
    void tooLarge(const Place& place, Kind kind) override { *slot(place.key) = Member{kind, std::nullopt}; }
    void end(const Place& place, Kind) override {
        if (place.depth != 3) return;
        // A missing or wrongly typed member throws and fails the whole page; a broken size or name
        // limit costs just this tool.
        std::optional<MCPTool> tool = decoded(json::indexPath("tools", place.index));
        // A tool that breaks a limit is left out; the server's other tools stay usable.
        const auto broken = tool ? brokenToolLimit(*tool) : std::optional(MCPLeftOutTool::Reason::tooLarge);
        if (broken) {
            // Bounds the notes as well: once maximumTools are held, further tools are left out
            // without a note, so the count of notes can be too low.
            if (list_.leftOut_.size() < MCPClient::maximumTools) {
                std::string name;
                if (tool) {
                    name = tool->name;
                } else if (members_.name && members_.name->value && members_.name->value->stringValue()) {
                    name = *members_.name->value->stringValue();
                }
                list_.leftOut_.push_back(
                    {std::string(text::utf8Prefix(name, MCPClient::maximumToolNameCharacters)), *broken});
            }
            return;
        }
        list_.add(std::move(*tool));
    }

private:
    // A member as read: its kind, and its value unless it was longer than a tool may be.
    struct Member {
        Kind kind = Kind::null;
        std::optional<DevelopmentJSONValue> value;
    };
    struct Members {
        std::optional<Member> name, description, inputSchema, annotations;
    };

    std::optional<Member>* slot(std::string_view key) {
        if (key == "name") return &members_.name;
        if (key == "description") return &members_.description;
        if (key == "inputSchema") return &members_.inputSchema;
        if (key == "annotations") return &members_.annotations;
        return nullptr;
    }

    // The tool as from_json decodes it, or none when it decodes but a member was too long.
    std::optional<MCPTool> decoded(const std::string& path) {
        // A JSON null counts as absent: "description": null gives a tool without a description,
        // while "name": null fails as missing.
        auto present = [](const std::optional<Member>& member) { return member && member->kind != Kind::null; };
        auto require = [&](const std::optional<Member>& member, const char* key, Kind kind, const char* expected) {
            if (present(member) && member->kind != kind) {
                typeMismatch(json::childPath(path, key), expected, member->kind);
            }
        };
        if (!present(members_.name)) json::fail(json::childPath(path, "name"), "The key \"name\" is missing.");
        require(members_.name, "name", Kind::string, "a string");
        require(members_.description, "description", Kind::string, "a string");
        if (!present(members_.inputSchema)) {
            json::fail(json::childPath(path, "inputSchema"), "The key \"inputSchema\" is missing.");
        }
        require(members_.inputSchema, "inputSchema", Kind::object, "an object");
        require(members_.annotations, "annotations", Kind::object, "an object");
        // Runs after all type checks, so a member that is both too long and of the wrong type is
        // an error, not a left-out tool. Past this loop, each present member has a value.
        for (const auto* member :
             {&members_.name, &members_.description, &members_.inputSchema, &members_.annotations}) {
            if (present(*member) && !(*member)->value) return std::nullopt;
        }
        MCPTool tool;
        tool.name = *members_.name->value->stringValue();
        if (present(members_.description)) tool.description = *members_.description->value->stringValue();
        // Moving out of members_ is fine because the next tool starts by resetting it.
        tool.inputSchema = std::move(*members_.inputSchema->value->objectValue());
        if (present(members_.annotations)) tool.annotations = std::move(*members_.annotations->value->objectValue());
        return tool;
    }

    MCPToolList& list_;
    const MCPReplyHead& head_;
    std::size_t resultsSeen_ = 0;
    std::size_t toolsSeen_ = 0;
    Members members_;
};

// Adds the page to the tools already held, so the limits and the duplicate check span pages.
// `head` must come from the same `text`, as its occurrence numbers steer the pass. After a failure
// the tools of earlier pages are gone too.
void MCPToolList::readPage(std::string_view text, const MCPReplyHead& head) {
    PageVisitor visitor(*this, head);
    readDevelopmentJSON(text, visitor);
    if (overLimits_) throw MCPError::protocolError("The MCP server returned too many tools or duplicate tool names.");
}

void MCPToolList::add(MCPTool tool) {
    if (overLimits_) return;
    const std::size_t bytes = compactByteCount(tool);
    // The count includes the new tool. Two brackets and count - 1 commas make 1 + count: tools of
    // 100 and 50 bytes give 1 + 2 + 150 = 153.
    const std::size_t count = tools_.size() + 1;
    // As encoded: the brackets, a comma between tools, and the tools.
    const std::size_t listBytes = 1 + count + toolBytes_ + bytes;
    if (count > MCPClient::maximumTools || names_.count(tool.name) > 0 || listBytes > MCPClient::maximumToolListBytes) {
        // The page will be refused once read; its later tools are still checked in turn.
        overLimits_ = true;
        tools_ = {};
        names_ = {};
        return;
    }
    // The name is copied before the tool is moved away below.
    names_.insert(tool.name);
    toolBytes_ += bytes;
    tools_.push_back(std::move(tool));
}

}  // namespace tessal
