#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "ModelDomain/Connections/ModelConnectionProfile.h"
#include "ModelDomain/Providers/ModelSettings.h"
#include "Platform/Json.h"
#include "Platform/Uuid.h"

namespace tessal {

// Every connection the user added, the active one (absent: the built-in local engine)
// and the built-in engine's settings. Validation lives in
// TessalModelData/ModelConnectionValidation.h; the file in ModelConnectionStore.
struct ModelConnectionState {
    static constexpr std::size_t maximumProfiles = 100;

    std::vector<ModelConnectionProfile> profiles;
    std::optional<Uuid> activeConnectionID;
    ModelSettings builtinSettings;

    bool operator==(const ModelConnectionState&) const = default;
};

// JSON: "profiles" (required), "activeConnectionID" (optional, never null when
// written), "builtinSettings" (required).
void to_json(Json& json, const ModelConnectionState& state);
void from_json(const Json& json, ModelConnectionState& state);

}  // namespace tessal
