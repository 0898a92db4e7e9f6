/*
 * Converts a connection profile to and from JSON, with the id and kind as text and the settings as
 * a nested object. Reading checks that members are present and decode, then replaces the target in
 * one step.
 */
#include "ModelDomain/Connections/ModelConnectionProfile.h"

#include "Platform/JsonCoding.h"

namespace tessal {

void to_json(Json& json, const ModelConnectionProfile& profile) {
    json = Json::object();
    json["id"] = profile.id.text();
    json["name"] = profile.name;
    json["kind"] = std::string(toRaw(profile.kind));
    json["endpoint"] = profile.endpoint;
    json["selectedModel"] = profile.selectedModel;
    json["settings"] = profile.settings;
}

void from_json(const Json& json, ModelConnectionProfile& profile) {
    json::requireObject(json);
    ModelConnectionProfile decoded;
    auto id = Uuid::parse(json::requiredString(json, "id"));
    // A string that is present but no UUID fails the whole profile, and the error names the
    // member.
    if (!id) throw DecodingError("id", "Attempted to decode UUID from invalid UUID string.");
    decoded.id = *id;
    decoded.name = json::requiredString(json, "name");
    decoded.kind = json::requiredMember<ModelProviderKind>(json, "kind");
    // The endpoint is taken as written, and the name is not held to maximumNameCharacters here.
    decoded.endpoint = json::requiredString(json, "endpoint");
    decoded.selectedModel = json::requiredString(json, "selectedModel");
    decoded.settings = json::requiredMember<ModelSettings>(json, "settings");
    profile = std::move(decoded);
}

}  // namespace tessal
