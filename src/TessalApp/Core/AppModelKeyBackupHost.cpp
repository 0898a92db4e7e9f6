// The application model's side of the key backup: one-line forwards to its own state
// (whether the shut-down began is answered in AppModelModelsHost.cpp).

#include "TessalApp/Core/AppModelHosts.h"
#include "TessalApp/Models/TessalKeyBackupModel.h"

namespace tessal {

bool AppModel::Hosts::isAnswering() const { return app_.isGenerating(); }

void AppModel::requestLocalCredentialSynchronization() { keyBackup_->synchronize(); }

}  // namespace tessal
