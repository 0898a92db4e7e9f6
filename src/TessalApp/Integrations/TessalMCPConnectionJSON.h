#pragma once

// One MCP connection written as the small JSON document of the connection editor, and
// the three credential objects (headers, URL parameters, environment) beside it. These
// texts are an editing form only: the profile they give is saved by MCPConnectionsModel
// and the secrets go to the keyring.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Json.h"
#include "Platform/Uuid.h"
#include "TessalCore/MCP/MCPConnectionProfile.h"

namespace tessal {

struct TessalMCPConnectionJSON {
    std::string name;
    MCPTransport type = MCPTransport::http;
    std::optional<std::string> url;
    std::optional<std::string> command;
    std::optional<std::vector<std::string>> args;
    std::optional<bool> enabled;
    std::optional<MCPPermission> permission;

    TessalMCPConnectionJSON() = default;
    // The document of a profile: http carries "url", stdio "command" and "args".
    explicit TessalMCPConnectionJSON(const MCPConnectionProfile& profile);

    // The profile with `id`, every present field copied whatever the type; absent ones
    // give empty texts, no arguments, enabled and read only. Never fails.
    MCPConnectionProfile profile(const Uuid& id) const;

    // Pretty-printed with sorted keys and unescaped slashes.
    std::string encoded() const;
    // Throws DecodingError for anything that is not the document.
    static TessalMCPConnectionJSON decode(const std::string& text);

    bool operator==(const TessalMCPConnectionJSON&) const = default;
};

void to_json(Json& json, const TessalMCPConnectionJSON& document);
void from_json(const Json& json, TessalMCPConnectionJSON& document);

namespace TessalMCPCredentialJSON {
// A map of texts rendered like the document ("{}" when empty).
std::string encoded(const std::map<std::string, std::string>& values);
// A JSON object whose every value is a text. Throws DecodingError otherwise.
std::map<std::string, std::string> decode(const std::string& text);
}  // namespace TessalMCPCredentialJSON

}  // namespace tessal
