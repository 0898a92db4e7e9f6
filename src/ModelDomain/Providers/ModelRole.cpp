/*
 * Maps model roles to their raw strings and back, with JSON conversion built on the same two
 * functions.
 */
#include "ModelDomain/Providers/ModelRole.h"

#include <nlohmann/json.hpp>

namespace tessal {

// Any role other than coding reads as "helper", so an added role needs its own branch here and in
// modelRoleFromRaw.
std::string_view toRaw(ModelRole role) { return role == ModelRole::coding ? "coding" : "helper"; }

std::optional<ModelRole> modelRoleFromRaw(std::string_view raw) {
    if (raw == "coding") {
        return ModelRole::coding;
    }
    if (raw == "helper") {
        return ModelRole::helper;
    }
    return std::nullopt;
}

void to_json(Json& json, ModelRole role) { json = std::string(toRaw(role)); }

void from_json(const Json& json, ModelRole& role) {
    const std::string raw = json::asString(json);
    const auto decoded = modelRoleFromRaw(raw);
    if (!decoded) {
        throw DecodingError("", "unknown model role \"" + raw + "\"");
    }
    // Assigned only after a successful lookup, so a failed decode leaves the caller's role as it
    // was.
    role = *decoded;
}

}  // namespace tessal
