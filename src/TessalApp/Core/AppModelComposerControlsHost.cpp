// What the composer's effort and speed controls ask of the application model.

#include "TessalApp/Core/AppModel.h"

namespace tessal {

bool AppModel::composerMayChangeModelSelection() const { return modelManager_->canManageModelSelection(); }

TessalModelSelectionModel::KeyReader AppModel::composerKeyReader() { return keyringReader(); }

void AppModel::composerRetainFeatureChecks(const TessalModelFeatureSelection& previous,
                                           const ModelConnectionProfile& updated) {
    modelFeatureChecks_->retainConnectionFeatureVerification(previous, updated);
}

std::optional<std::string> AppModel::composerDraftTaskFilename() const {
    return sending_->developmentTaskFilename(sending_->conversationDraftPrompt());
}

}  // namespace tessal
