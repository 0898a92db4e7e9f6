/*
 * Fills an OpenAI profile from the header's constants, with a new random id on each call, so
 * repeated calls give separate connections.
 */
#include "TessalModelData/Connections/TessalOpenAIConnectionPreset.h"

namespace tessal {

ModelConnectionProfile TessalOpenAIConnectionPreset::makeProfile() {
    ModelConnectionProfile profile;
    profile.id = Uuid::random();
    profile.name = "OpenAI";
    profile.kind = ModelProviderKind::openAICompatible;
    profile.endpoint = endpoint;
    profile.selectedModel = defaultModel;
    profile.settings = ModelSettings{};
    return profile;
}

}  // namespace tessal
