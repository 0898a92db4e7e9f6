// What the composer's effort and speed controls ask of the application model.

#include "TessalApp/Core/AppModelHosts.h"

namespace tessal {

TessalModelSelectionModel::KeyReader AppModel::Hosts::keyReader() { return app_.keyringReader(); }

void AppModel::Hosts::retainFeatureChecks(const TessalModelFeatureSelection& previous,
                                          const ModelConnectionProfile& updated) {
    app_.parts_->modelFeatureChecks->retainConnectionFeatureVerification(previous, updated);
}

std::optional<std::string> AppModel::Hosts::draftTaskFilename() const {
    return app_.parts_->sending->developmentTaskFilename(app_.parts_->sending->conversationDraftPrompt());
}

}  // namespace tessal
