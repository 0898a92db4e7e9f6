/*
 * Fills a DeepSeek profile with a new random id on each call, taking endpoint and model from
 * TessalDeepSeekRoute so that both places agree.
 */
#include "TessalModelData/Connections/TessalDeepSeekConnectionPreset.h"

#include "TessalModelData/Catalog/TessalDeepSeekRoute.h"

namespace tessal {

ModelConnectionProfile TessalDeepSeekConnectionPreset::makeProfile() {
    ModelConnectionProfile profile;
    profile.id = Uuid::random();
    profile.name = "DeepSeek";
    profile.kind = ModelProviderKind::openAICompatible;
    profile.endpoint = TessalDeepSeekRoute::endpoint;
    profile.selectedModel = TessalDeepSeekRoute::defaultModel;
    return profile;
}

}  // namespace tessal
