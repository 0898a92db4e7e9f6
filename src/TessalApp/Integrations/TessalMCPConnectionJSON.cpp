/*
 * Carries a connection between its profile, an editable document and JSON text. On the way out,
 * the constructor picks the fields of the transport, to_json leaves out those that are absent, and
 * the shared writer prints the result. On the way back, the text is parsed first, from_json then
 * checks each member's kind, and profile() fills in what was absent. Failures surface as
 * DecodingError, whose path is empty for the text as a whole and otherwise names the member or
 * array element. Credential maps share the parser, the text check and the writer, but have no
 * fixed member names.
 */
#include "TessalApp/Integrations/TessalMCPConnectionJSON.h"

#include <nlohmann/json.hpp>

#include "Platform/JsonCoding.h"
#include "Platform/JsonReader.h"

namespace tessal {
namespace {

// An optional member: absent or null count as absent; any other kind must decode.
template <typename T, typename Decode>
std::optional<T> documentMember(const Json& json, const char* key, Decode decode) {
    const auto found = json.find(key);
    if (found == json.end() || found->is_null()) return std::nullopt;
    return decode(*found, std::string(key));
}

// Nothing is converted: the number 5 throws with `path` instead of becoming "5".
std::string textMember(const Json& value, const std::string& path) {
    if (!value.is_string()) throw DecodingError(path, "Expected a text.");
    return value.get<std::string>();
}

Json parsed(const std::string& text) {
    try {
        return json::parse(text);
    } catch (const DecodingError&) {
        // Passed on as it is, so that the general handler below cannot rebuild it with an empty
        // path.
        throw;
    } catch (const std::exception& error) {
        throw DecodingError("", error.what());
    }
}

}  // namespace

TessalMCPConnectionJSON::TessalMCPConnectionJSON(const MCPConnectionProfile& profile)
    : name(profile.name), type(profile.transport), enabled(profile.enabled), permission(profile.permission) {
    // The other transport's fields stay absent, so a command still held by an http profile does
    // not reach the document, although profile() would copy it back if the text had one.
    if (profile.transport == MCPTransport::http) {
        url = profile.endpoint;
    } else {
        command = profile.command;
        args = profile.arguments;
    }
}

MCPConnectionProfile TessalMCPConnectionJSON::profile(const Uuid& id) const {
    MCPConnectionProfile profile;
    profile.id = id;
    profile.name = name;
    profile.transport = type;
    profile.endpoint = url.value_or("");
    profile.command = command.value_or("");
    profile.arguments = args.value_or(std::vector<std::string>{});
    profile.enabled = enabled.value_or(true);
    profile.permission = permission.value_or(MCPPermission::readOnly);
    return profile;
}

std::string TessalMCPConnectionJSON::encoded() const {
    return json::writePrettySorted(Json(*this), json::PrettyStyle::plain);
}

TessalMCPConnectionJSON TessalMCPConnectionJSON::decode(const std::string& text) {
    // get() default-constructs the document and then fills it through from_json, so the type must
    // keep its default constructor.
    return parsed(text).get<TessalMCPConnectionJSON>();
}

void to_json(Json& json, const TessalMCPConnectionJSON& document) {
    json = Json::object();
    json["name"] = document.name;
    json["type"] = std::string(toRaw(document.type));
    // Absent members are left out rather than written as null. A present but empty list is still
    // written, as [].
    if (document.url) json["url"] = *document.url;
    if (document.command) json["command"] = *document.command;
    if (document.args) json["args"] = *document.args;
    if (document.enabled) json["enabled"] = *document.enabled;
    if (document.permission) json["permission"] = std::string(toRaw(*document.permission));
}

void from_json(const Json& json, TessalMCPConnectionJSON& document) {
    if (!json.is_object()) throw DecodingError("", "Expected an object.");
    const auto name = json.find("name");
    // Null counts as missing here, but an empty text is accepted as a name.
    if (name == json.end() || name->is_null()) throw DecodingError("name", "A name is required.");
    document.name = textMember(*name, "name");
    const auto type = json.find("type");
    if (type == json.end() || type->is_null()) throw DecodingError("type", "A type is required.");
    const auto transport = mcpTransportFromRaw(textMember(*type, "type"));
    if (!transport) throw DecodingError("type", "Unknown transport.");
    document.type = *transport;
    document.url = documentMember<std::string>(json, "url", textMember);
    document.command = documentMember<std::string>(json, "command", textMember);
    // An empty array gives a present, empty list, which differs from an absent member when
    // documents are compared. Members under names not read here are ignored.
    document.args =
        documentMember<std::vector<std::string>>(json, "args", [](const Json& value, const std::string& path) {
            if (!value.is_array()) throw DecodingError(path, "Expected an array of texts.");
            std::vector<std::string> result;
            // The index goes into the path, so for ["a", 2] the error points at element 1 and not
            // just at "args".
            for (std::size_t index = 0; index < value.size(); ++index)
                result.push_back(textMember(value[index], json::indexPath(path, index)));
            return result;
        });
    document.enabled = documentMember<bool>(json, "enabled", [](const Json& value, const std::string& path) {
        // Only true and false pass; 1 and "true" throw.
        if (!value.is_boolean()) throw DecodingError(path, "Expected a Boolean.");
        return value.get<bool>();
    });
    document.permission =
        documentMember<MCPPermission>(json, "permission", [](const Json& value, const std::string& path) {
            const auto permission = mcpPermissionFromRaw(textMember(value, path));
            if (!permission) throw DecodingError(path, "Unknown permission.");
            return *permission;
        });
}

namespace TessalMCPCredentialJSON {

std::string encoded(const std::map<std::string, std::string>& values) {
    Json object = Json::object();
    for (const auto& [name, value] : values) object[name] = value;
    return json::writePrettySorted(object, json::PrettyStyle::plain);
}

std::map<std::string, std::string> decode(const std::string& text) {
    // Kept in a local because items() only refers to the object, which must outlive the loop.
    const Json json = parsed(text);
    if (!json.is_object()) throw DecodingError("", "Expected an object.");
    std::map<std::string, std::string> values;
    // Unlike the optional members of the document, a null value is an error here, reported under
    // its own name.
    for (const auto& [name, value] : json.items()) values[name] = textMember(value, name);
    return values;
}

}  // namespace TessalMCPCredentialJSON

}  // namespace tessal
