/*
 * Fills a Claude profile from the header's constants, with a new random id on each call and no API
 * key.
 */
#include "TessalModelData/Connections/TessalClaudeConnectionPreset.h"

namespace tessal {

ModelConnectionProfile TessalClaudeConnectionPreset::makeProfile() {
    ModelConnectionProfile profile;
    profile.id = Uuid::random();
    profile.name = "Claude";
    profile.kind = ModelProviderKind::anthropic;
    profile.endpoint = endpoint;
    profile.selectedModel = defaultModel;
    return profile;
}

}  // namespace tessal
