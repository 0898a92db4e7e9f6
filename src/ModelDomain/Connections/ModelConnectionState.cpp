#include "ModelDomain/Connections/ModelConnectionState.h"

#include <nlohmann/json.hpp>

#include "Platform/Json.h"

namespace tessal {

void to_json(Json& json, const ModelConnectionState& state) {
    json = Json::object();
    Json profiles = Json::array();
    for (const ModelConnectionProfile& profile : state.profiles) {
        Json item;
        to_json(item, profile);
        profiles.push_back(std::move(item));
    }
    json["profiles"] = std::move(profiles);
    if (state.activeConnectionID) json["activeConnectionID"] = state.activeConnectionID->text();
    Json settings;
    to_json(settings, state.builtinSettings);
    json["builtinSettings"] = std::move(settings);
}

ModelConnectionState decodeModelConnectionState(const Json& json, std::string_view path) {
    json::requireObject(json, path);
    ModelConnectionState state;
    std::string profilesPath = json::childPath(path, "profiles");
    const Json& profiles = json::requireArray(json::requiredValue(json, "profiles", path), profilesPath);
    for (std::size_t index = 0; index < profiles.size(); ++index) {
        state.profiles.push_back(decodeModelConnectionProfile(profiles[index], json::indexPath(profilesPath, index)));
    }
    if (auto active = json::optionalString(json, "activeConnectionID", path)) {
        auto id = Uuid::parse(*active);
        if (!id) {
            throw DecodingError(json::childPath(path, "activeConnectionID"),
                                "Attempted to decode UUID from invalid UUID string.");
        }
        state.activeConnectionID = *id;
    }
    state.builtinSettings = decodeModelSettings(json::requiredValue(json, "builtinSettings", path),
                                                json::childPath(path, "builtinSettings"));
    return state;
}

void from_json(const Json& json, ModelConnectionState& state) { state = decodeModelConnectionState(json); }

}  // namespace tessal
