/*
 * Checks one server's credentials against size and character rules and converts them to and from a
 * JSON object. The check returns a copy of the record or throws one fixed sentence whichever rule
 * is broken, so the message reveals neither the entry nor its value. Decoding looks at the JSON
 * shape alone and does not apply these rules; MCPCredentialStore therefore runs the check after
 * decoding and again before encoding.
 */
#include "TessalCore/MCP/MCPConnectionSecrets.h"

#include <set>

#include "Platform/Immortal.h"
#include "Platform/JsonCoding.h"
#include "Platform/Text.h"
#include "TessalCore/MCP/MCPError.h"

namespace tessal {
namespace {

[[noreturn]] void invalidSecrets() {
    throw MCPError::configuration("MCP credentials contain invalid values or exceed the size limit.");
}

bool hasNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// RFC 7230 token characters.
bool isTokenCharacter(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_|~`").find(c) != std::string_view::npos;
}

// The exchange and the HTTP client set these themselves.
bool isReservedHeader(std::string_view lowered) {
    // The entries are lower-case and compared exactly, so the name must be lowered first: "Host"
    // itself would not be found.
    static const auto& reserved = immortal<std::set<std::string_view>>({
        "host",
        "content-length",
        "content-type",
        "accept",
        "mcp-session-id",
        "mcp-protocol-version",
        "connection",
        "transfer-encoding",
    });
    return reserved.count(lowered) != 0;
}

// Changing A to Z alone is enough, because validated() has already refused any name with
// characters outside the ASCII token set.
std::string asciiLowercased(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

std::map<std::string, std::string> stringMap(const Json& object, std::string_view key) {
    const Json& value = json::requireObject(json::requiredValue(object, key), key);
    std::map<std::string, std::string> result;
    for (auto it = value.begin(); it != value.end(); ++it) {
        result.insert_or_assign(it.key(), json::asString(it.value(), json::childPath(key, it.key())));
    }
    return result;
}

}  // namespace

MCPConnectionSecrets MCPConnectionSecrets::validated() const {
    auto validText = [](const std::string& text) { return text::isValidUtf8(text); };

    // An empty token passes all three tests, so a server without one needs no special case.
    if (bearerToken.size() > maximumValueBytes || !validText(bearerToken) ||
        text::containsControlCharacters(bearerToken)) {
        invalidSecrets();
    }

    if (headers.size() > maximumHeaders) invalidSecrets();
    // The map compares names by case but HTTP does not: "X-Key" and "x-key" are two map entries
    // and one header. The second insert of "x-key" reports false and the record is refused.
    std::set<std::string> loweredNames;
    for (const auto& [name, value] : headers) {
        if (name.empty() || name.size() > maximumNameBytes) invalidSecrets();
        for (char c : name) {
            if (!isTokenCharacter(c)) invalidSecrets();
        }
        std::string lowered = asciiLowercased(name);
        if (isReservedHeader(lowered) || !loweredNames.insert(lowered).second) invalidSecrets();
        if (value.size() > maximumValueBytes || !validText(value) || text::containsControlCharacters(value)) {
            invalidSecrets();
        }
    }

    if (environment.size() > maximumEnvironment) invalidSecrets();
    for (const auto& [name, value] : environment) {
        // An environment entry has the form NAME=value, so a name "A=B" with the value "C" would
        // read as A with the value "B=C". A NUL would cut the entry short.
        if (name.empty() || name.size() > maximumNameBytes || name.find('=') != std::string::npos || hasNul(name) ||
            !validText(name)) {
            invalidSecrets();
        }
        // Line breaks and other control characters are allowed here, unlike in header values.
        if (value.size() > maximumValueBytes || hasNul(value) || !validText(value)) invalidSecrets();
    }

    if (queryParameters.size() > maximumQueryParameters) invalidSecrets();
    for (const auto& [name, value] : queryParameters) {
        // A name may contain "=", since a percent-encoded one in a pasted URL decodes to it.
        if (name.empty() || name.size() > maximumNameBytes || hasNul(name) || !validText(name)) invalidSecrets();
        if (value.size() > maximumValueBytes || hasNul(value) || !validText(value)) invalidSecrets();
    }
    return *this;
}

void to_json(Json& json, const MCPConnectionSecrets& secrets) {
    json::ObjectWriter writer(4);
    writer.add("bearerToken", secrets.bearerToken);
    writer.add("headers", secrets.headers);
    writer.add("environment", secrets.environment);
    writer.add("queryParameters", secrets.queryParameters);
    json = writer.take();
}

// The fields are assigned one by one, so a failure at a later key leaves the earlier fields of
// `secrets` already replaced.
void from_json(const Json& json, MCPConnectionSecrets& secrets) {
    json::requireObject(json);
    secrets.bearerToken = json::requiredString(json, "bearerToken");
    secrets.headers = stringMap(json, "headers");
    secrets.environment = stringMap(json, "environment");
    secrets.queryParameters = stringMap(json, "queryParameters");
}

}  // namespace tessal
