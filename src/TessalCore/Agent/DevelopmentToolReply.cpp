/*
 * Builds the JSON replies, tool messages and progress events that surround a tool call. Every
 * reply goes through toolResponse, which measures the encoded text and shortens the output until
 * it fits; toolMessage then ties a reply to its call. The functions keep no state, so they can be
 * called in any order.
 */
#include "TessalCore/Agent/DevelopmentToolReply.h"

#include <nlohmann/json.hpp>

#include "ModelDomain/Basics/BoundedText.h"
#include "Platform/Json.h"
#include "Platform/Text.h"
#include "TessalLocalization/TessalDevelopmentRunText.h"

namespace tessal::DevelopmentToolReply {
namespace {

std::string encoded(bool ok, const std::string& output, bool truncated) {
    Json reply = Json::object();
    reply["ok"] = ok;
    reply["output"] = output;
    reply["truncated"] = truncated;
    return json::writeCompact(reply);
}

}  // namespace

std::string toolResponse(bool ok, std::string_view output, std::int64_t maximumBytes) {
    // Repaired before the first encoding, because the JSON writer needs valid UTF-8 and the
    // shortening below works on the repaired bytes.
    std::string current = text::isValidUtf8(output) ? std::string(output) : text::sanitizeUtf8(output);
    bool truncated = false;
    while (true) {
        std::string reply = encoded(ok, current, truncated);
        // The whole encoded reply is measured, not the output alone, since escaping makes text
        // longer: a line feed in the output takes two bytes in the JSON.
        if (static_cast<std::int64_t>(reply.size()) <= maximumBytes) return reply;
        const auto size = static_cast<long long>(current.size());
        // Each pass keeps at most three quarters, rounded down: 1000 bytes become 750, then 562.
        // One byte becomes 0, so the loop is sure to end.
        current = boundedAgentPrefix(current, size * 3 / 4);
        truncated = true;
        // The fixed reply is returned without being measured, so the byte bound holds only for
        // budgets of at least 73 bytes.
        if (current.empty()) return std::string(overBudgetReply);
    }
}

DevelopmentMessage toolMessage(const DevelopmentToolCall& call, std::string reply) {
    return DevelopmentMessage("tool", std::move(reply), std::nullopt, call.name(), call.id);
}

// A skipped call still gets a tool message under its own identifier, marked unsuccessful, so the
// model does not take the action as done.
DevelopmentMessage skippedToolMessage(const DevelopmentToolCall& call, std::int64_t maximumBytes) {
    return toolMessage(
        call,
        toolResponse(false,
                     "Not executed: the user supplied new guidance. Reconsider this action using the latest update.",
                     maximumBytes));
}

// The arguments after the tool name are path, command and content, in that order. Read, write and
// edit fill the path, a command fills the second, and a search passes its query as content, which
// is why it has two empty places before it.
DevelopmentEvent toolStartedEvent(const DevelopmentInvocation& invocation, const std::string& tool) {
    using Kind = DevelopmentEvent::Kind;
    switch (invocation.kind()) {
        case DevelopmentInvocation::Kind::list:
            return DevelopmentEvent(Kind::toolStarted, TessalDevelopmentRunText::listingFiles(), tool);
        case DevelopmentInvocation::Kind::read: {
            const auto& path = invocation.as<DevelopmentInvocation::Read>().path;
            return DevelopmentEvent(Kind::toolStarted, TessalDevelopmentRunText::reading(path), tool, path);
        }
        case DevelopmentInvocation::Kind::search:
            return DevelopmentEvent(Kind::toolStarted, TessalDevelopmentRunText::searching(), tool, std::nullopt,
                                    std::nullopt, invocation.as<DevelopmentInvocation::Search>().query);
        case DevelopmentInvocation::Kind::write: {
            const auto& path = invocation.as<DevelopmentInvocation::Write>().path;
            return DevelopmentEvent(Kind::toolStarted, TessalDevelopmentRunText::writing(path), tool, path);
        }
        case DevelopmentInvocation::Kind::edit: {
            const auto& path = invocation.as<DevelopmentInvocation::Edit>().path;
            return DevelopmentEvent(Kind::toolStarted, TessalDevelopmentRunText::editing(path), tool, path);
        }
        case DevelopmentInvocation::Kind::command:
            return DevelopmentEvent(Kind::toolStarted, TessalDevelopmentRunText::preparingCommand(), tool, std::nullopt,
                                    invocation.as<DevelopmentInvocation::Command>().command);
    }
    // Reached only if kind() returns a value with no case above; the event then carries the tool
    // name and an empty message.
    return DevelopmentEvent(Kind::toolStarted, "", tool);
}

// The command travels with each chunk, so a receiver can tell which command the output belongs to
// without remembering the started event.
DevelopmentEvent commandOutputEvent(const std::string& tool, const std::string& command, std::string chunk) {
    return DevelopmentEvent(DevelopmentEvent::Kind::commandOutput, "Command output", tool, std::nullopt, command,
                            std::move(chunk));
}

}  // namespace tessal::DevelopmentToolReply
