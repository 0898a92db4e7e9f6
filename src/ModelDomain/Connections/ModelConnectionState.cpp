/*
 * Converts the whole connection state to and from JSON, using the profile conversions for each
 * list entry. One entry that throws stops the read before the target is touched.
 */
#include "ModelDomain/Connections/ModelConnectionState.h"

#include "Platform/JsonCoding.h"

namespace tessal {

void to_json(Json& json, const ModelConnectionState& state) {
    json = Json::object();
    json["profiles"] = json::encodeArray(state.profiles);
    if (state.activeConnectionID) json["activeConnectionID"] = state.activeConnectionID->text();
    json["builtinSettings"] = state.builtinSettings;
}

void from_json(const Json& json, ModelConnectionState& state) {
    json::requireObject(json);
    ModelConnectionState decoded;
    decoded.profiles = json::decodeArray<ModelConnectionProfile>(json::requiredValue(json, "profiles"), "profiles");
    // A missing key means the built-in engine is active, but a malformed id throws instead of
    // falling back to it. The id is not looked up among the profiles here.
    if (auto active = json::optionalString(json, "activeConnectionID")) {
        auto id = Uuid::parse(*active);
        if (!id) throw DecodingError("activeConnectionID", "Attempted to decode UUID from invalid UUID string.");
        decoded.activeConnectionID = *id;
    }
    decoded.builtinSettings = json::requiredMember<ModelSettings>(json, "builtinSettings");
    state = std::move(decoded);
}

}  // namespace tessal
