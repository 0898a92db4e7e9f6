#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "ModelDomain/Providers/ModelProviderKind.h"
#include "ModelDomain/Providers/ModelSettings.h"
#include "Platform/Json.h"
#include "Platform/Uuid.h"

namespace tessal {

// A model connection the user added. The API key is never part of it; it lives in
// the keyring under the connection's id. Validation and normalisation
// (`validated(profile)`) live in TessalModelData/ModelConnectionValidation.h.
struct ModelConnectionProfile {
    static constexpr std::size_t maximumNameCharacters = 120;

    Uuid id;
    std::string name;
    ModelProviderKind kind = ModelProviderKind::openAICompatible;
    std::string endpoint;       // canonical absolute URL once validated
    std::string selectedModel;  // may be empty
    ModelSettings settings;

    bool operator==(const ModelConnectionProfile&) const = default;
};

// JSON object with "id", "name", "kind", "endpoint", "selectedModel", "settings", all
// required when reading; unknown keys ignored.
void to_json(Json& json, const ModelConnectionProfile& profile);
void from_json(const Json& json, ModelConnectionProfile& profile);

}  // namespace tessal
