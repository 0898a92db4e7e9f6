// The application model's side of the key backup: one-line forwards to its own state
// (whether the shut-down began is answered in AppModelModelsHost.cpp).

#include "TessalApp/Balances/TessalKeyBackupModel.h"
#include "TessalApp/Core/AppModelHosts.h"

namespace tessal {

bool AppModel::Hosts::isAnswering() const { return app_.isGenerating(); }

void AppModel::requestLocalCredentialSynchronization() { keyBackup_->synchronize(); }

}  // namespace tessal
