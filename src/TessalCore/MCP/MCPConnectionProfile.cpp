/*
 * Checks a connection profile and turns it into JSON and back. validated() returns a cleaned copy
 * in which only the fields of the chosen transport are filled, and throws a configuration error
 * otherwise. Reading JSON does not run those checks, so a loaded profile must pass through
 * validated() before use, as MCPClient's constructor does. The two tables hold the raw names that
 * both writing and reading rely on.
 */
#include "TessalCore/MCP/MCPConnectionProfile.h"

#include "Platform/JsonCoding.h"
#include "Platform/Text.h"
#include "TessalCore/MCP/MCPEndpoint.h"
#include "TessalCore/MCP/MCPError.h"

namespace tessal {
namespace {

// These strings are written into the JSON, so changing one makes profiles written earlier
// unreadable; the display names further down can change freely.
constexpr std::array<std::pair<MCPTransport, std::string_view>, 2> kTransports{{
    {MCPTransport::http, "http"},
    {MCPTransport::stdio, "stdio"},
}};

constexpr std::array<std::pair<MCPPermission, std::string_view>, 2> kPermissions{{
    {MCPPermission::readOnly, "readOnly"},
    {MCPPermission::askForWrites, "askForWrites"},
}};

[[noreturn]] void invalidCommand() {
    throw MCPError::configuration(
        "Enter an executable name or absolute path. Put each command argument in the arguments list.");
}

// A string_view search sees a NUL inside the text, where a C string would simply end.
bool containsNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

}  // namespace

std::string_view toRaw(MCPTransport transport) { return json::rawOf(kTransports, transport); }
std::optional<MCPTransport> mcpTransportFromRaw(std::string_view raw) { return json::fromRawIn(kTransports, raw); }
std::string_view displayName(MCPTransport transport) {
    return transport == MCPTransport::http ? "Streamable HTTP" : "Local command (stdio)";
}

std::string_view toRaw(MCPPermission permission) { return json::rawOf(kPermissions, permission); }
std::optional<MCPPermission> mcpPermissionFromRaw(std::string_view raw) { return json::fromRawIn(kPermissions, raw); }
std::string_view displayName(MCPPermission permission) {
    return permission == MCPPermission::readOnly ? "Read only" : "Ask before changes";
}

MCPConnectionProfile MCPConnectionProfile::validated() const {
    MCPConnectionProfile copy = *this;
    // Text that is not valid UTF-8 becomes an empty name and so fails the next check with the same
    // message.
    copy.name = text::isValidUtf8(name) ? text::trimmed(name) : std::string();
    if (copy.name.empty() || text::graphemeCount(copy.name) > maximumNameCharacters || containsNul(copy.name)) {
        throw MCPError::configuration("Give the MCP connection a name of at most 120 characters.");
    }
    if (transport == MCPTransport::http) {
        copy.endpoint = MCPEndpoint::validated(endpoint);
        // Leftovers of the other transport are dropped without being checked, so a bad command
        // cannot make an HTTP profile fail.
        copy.command.clear();
        copy.arguments.clear();
        return copy;
    }
    if (!text::isValidUtf8(command)) invalidCommand();
    copy.command = text::trimmed(command);
    if (copy.command.empty() || copy.command.size() > maximumCommandBytes) invalidCommand();
    if (text::containsControlCharacters(copy.command)) invalidCommand();
    // An absolute path may contain spaces, as in "/opt/my tools/server". A bare name may not:
    // "server --fast" is refused for its space and "bin/server" for its slash. front() is allowed
    // because an empty command was refused above.
    bool absolute = copy.command.front() == '/';
    if (!absolute) {
        if (copy.command.find('/') != std::string::npos) invalidCommand();
        for (char32_t scalar : text::scalars(copy.command)) {
            if (text::isWhitespace(scalar)) invalidCommand();
        }
    }
    if (arguments.size() > maximumArguments) invalidCommand();
    // Arguments are checked but not trimmed, so their spaces, and even empty arguments, are kept
    // as entered.
    for (const std::string& argument : arguments) {
        if (argument.size() > maximumArgumentBytes || containsNul(argument) || !text::isValidUtf8(argument)) {
            invalidCommand();
        }
    }
    copy.endpoint.clear();
    return copy;
}

MCPConnectionProfile MCPConnectionProfile::penpot() {
    MCPConnectionProfile profile;
    // A fresh id on each call, so two profiles made here count as different connections.
    profile.id = Uuid::random();
    profile.name = "Penpot";
    profile.transport = MCPTransport::http;
    profile.endpoint = "http://localhost:4401/mcp";
    profile.enabled = true;
    profile.permission = MCPPermission::askForWrites;
    return profile;
}

void to_json(Json& json, const MCPConnectionProfile& profile) {
    // Eight is the number of members added below; keep them in step.
    json::ObjectWriter writer(8);
    writer.add("id", profile.id.text());
    writer.add("name", profile.name);
    writer.add("transport", std::string(toRaw(profile.transport)));
    writer.add("endpoint", profile.endpoint);
    writer.add("command", profile.command);
    writer.add("arguments", profile.arguments);
    writer.add("enabled", profile.enabled);
    writer.add("permission", std::string(toRaw(profile.permission)));
    json = writer.take();
}

// Fields are filled one after another, so if a later one throws, the profile is left partly
// overwritten.
void from_json(const Json& json, MCPConnectionProfile& profile) {
    json::requireObject(json);
    profile.id = json::requiredUuid(json, "id");
    profile.name = json::requiredString(json, "name");
    profile.transport =
        json::asEnum<MCPTransport>(json::requiredValue(json, "transport"), "transport", mcpTransportFromRaw);
    profile.endpoint = json::requiredString(json, "endpoint");
    profile.command = json::requiredString(json, "command");
    profile.arguments = json::asStringArray(json::requiredValue(json, "arguments"), "arguments");
    profile.enabled = json::requiredBool(json, "enabled");
    profile.permission =
        json::asEnum<MCPPermission>(json::requiredValue(json, "permission"), "permission", mcpPermissionFromRaw);
}

}  // namespace tessal
