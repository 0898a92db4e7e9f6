/*
 * Builds progress events and derives from each one the activity line to display. The event's kind
 * selects which optional field becomes the detail text, and the tool name, when there is one,
 * selects the category through the tool table. Kinds are coded as raw names through one table that
 * serves both directions.
 */
#include "ModelDomain/Basics/DevelopmentEvent.h"

#include "ModelDomain/Basics/DevelopmentToolTable.h"
#include "Platform/JsonCoding.h"

namespace tessal {
namespace {

using Kind = DevelopmentEvent::Kind;
constexpr std::array<std::pair<Kind, std::string_view>, 8> kKindRawValues{{
    {Kind::status, "status"},
    {Kind::assistant, "assistant"},
    {Kind::toolStarted, "toolStarted"},
    {Kind::toolFinished, "toolFinished"},
    {Kind::fileChanged, "fileChanged"},
    {Kind::commandStarted, "commandStarted"},
    {Kind::commandOutput, "commandOutput"},
    {Kind::commandFinished, "commandFinished"},
}};

// An optional holding an empty string still counts as present. The result refers to one of the
// arguments, so it must be copied while they live.
const std::optional<std::string>& firstPresent(const std::optional<std::string>& a, const std::optional<std::string>& b,
                                               const std::optional<std::string>& c) {
    if (a) return a;
    if (b) return b;
    return c;
}

}  // namespace

// Each construction draws a fresh id, whereas copying an event keeps the id it has.
DevelopmentEvent::DevelopmentEvent(Kind kind, std::string message, std::optional<std::string> tool,
                                   std::optional<std::string> path, std::optional<std::string> command,
                                   std::optional<std::string> content, std::optional<std::string> failure)
    : id(Uuid::random()),
      kind(kind),
      message(std::move(message)),
      tool(std::move(tool)),
      path(std::move(path)),
      command(std::move(command)),
      content(std::move(content)),
      failure(std::move(failure)) {}

std::optional<TessalActivityContent> DevelopmentEvent::activityContent() const {
    using EntryKind = ResponseActivityEntryKind;
    std::optional<std::string> detail;
    EntryKind entryKind = EntryKind::tool;
    switch (kind) {
        // Content "a" with command "b" gives "a\nb". With neither field the detail is an empty
        // string, not an absent one.
        case Kind::status: {
            std::string text;
            if (content) text = *content;
            if (command) {
                if (content) text.push_back('\n');
                text += *command;
            }
            entryKind = EntryKind::status;
            detail = std::move(text);
            break;
        }
        case Kind::assistant:
            entryKind = EntryKind::explanation;
            // Without content the message serves as both title and detail.
            detail = content ? *content : message;
            break;
        case Kind::toolStarted:
            detail = firstPresent(command, content, path);
            break;
        case Kind::toolFinished:
            // A failure comes first, so that the line shows why the tool failed rather than what
            // it ran.
            detail = firstPresent(failure, command, path);
            break;
        case Kind::fileChanged:
        case Kind::commandStarted:
        case Kind::commandFinished:
            // With neither command nor path the detail stays absent and the line has only its
            // title.
            detail = command ? command : path;
            break;
        case Kind::commandOutput:
            // Leaving here skips the construction below, so output yields no line, although it
            // still has a category.
            return std::nullopt;
    }
    return TessalActivityContent(entryKind, message, std::move(detail), activityCategory());
}

TessalActivityCategory DevelopmentEvent::activityCategory() const {
    // The tool takes precedence over the kind: a commandStarted event with tool "edit_file" is an
    // edit. A tool name without a row gives integration, so general is reached only by events with
    // no tool.
    if (tool) return DevelopmentToolTable::category(*tool);
    switch (kind) {
        case Kind::fileChanged:
            return TessalActivityCategory::edit;
        case Kind::commandStarted:
        case Kind::commandOutput:
        case Kind::commandFinished:
            return TessalActivityCategory::command;
        case Kind::status:
        case Kind::assistant:
        case Kind::toolStarted:
        case Kind::toolFinished:
            break;
    }
    return TessalActivityCategory::general;
}

bool DevelopmentEvent::isTaskCheckpointFailure() const {
    // The comparison is exact, so an event that reports this failure must carry the shared
    // constant unchanged.
    return kind == Kind::status && message == taskCheckpointUnavailableMessage;
}

bool DevelopmentEvent::isParallelTask() const { return tool && *tool == "parallel_tasks"; }
bool DevelopmentEvent::isProjectFolderOpening() const { return tool && *tool == "open_project_folder"; }
bool DevelopmentEvent::isUserInput() const { return tool && *tool == "request_user_input"; }

std::string_view toRaw(DevelopmentEvent::Kind kind) { return json::rawOf(kKindRawValues, kind); }

std::optional<DevelopmentEvent::Kind> developmentEventKindFromRaw(std::string_view rawValue) {
    return json::fromRawIn(kKindRawValues, rawValue);
}

void to_json(Json& json, DevelopmentEvent::Kind kind) { json = std::string(toRaw(kind)); }

void from_json(const Json& json, DevelopmentEvent::Kind& kind) {
    kind = json::asEnum<Kind>(json, {}, developmentEventKindFromRaw);
}

}  // namespace tessal
