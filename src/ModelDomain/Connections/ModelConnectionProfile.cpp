#include "ModelDomain/Connections/ModelConnectionProfile.h"

#include <nlohmann/json.hpp>

#include "Platform/Json.h"

namespace tessal {

void to_json(Json& json, const ModelConnectionProfile& profile) {
    json = Json::object();
    json["id"] = profile.id.text();
    json["name"] = profile.name;
    json["kind"] = std::string(toRaw(profile.kind));
    json["endpoint"] = profile.endpoint;
    json["selectedModel"] = profile.selectedModel;
    Json settings;
    to_json(settings, profile.settings);
    json["settings"] = std::move(settings);
}

ModelConnectionProfile decodeModelConnectionProfile(const Json& json, std::string_view path) {
    json::requireObject(json, path);
    ModelConnectionProfile profile;
    std::string idText = json::requiredString(json, "id", path);
    auto id = Uuid::parse(idText);
    if (!id) throw DecodingError(json::childPath(path, "id"), "Attempted to decode UUID from invalid UUID string.");
    profile.id = *id;
    profile.name = json::requiredString(json, "name", path);
    profile.kind = decodeModelProviderKind(json::requiredValue(json, "kind", path), json::childPath(path, "kind"));
    profile.endpoint = json::requiredString(json, "endpoint", path);
    profile.selectedModel = json::requiredString(json, "selectedModel", path);
    profile.settings = decodeModelSettings(json::requiredValue(json, "settings", path), json::childPath(path, "settings"));
    return profile;
}

void from_json(const Json& json, ModelConnectionProfile& profile) { profile = decodeModelConnectionProfile(json); }

}  // namespace tessal
