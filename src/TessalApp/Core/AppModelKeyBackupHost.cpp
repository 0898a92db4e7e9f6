// The application model's side of the key backup: one-line forwards to its own state
// (whether the shut-down began is answered in AppModelModelsHost.cpp).

#include "TessalApp/Balances/TessalKeyBackupModel.h"
#include "TessalApp/Core/AppModel.h"

namespace tessal {

bool AppModel::isAnswering() const { return isGenerating(); }

void AppModel::requestLocalCredentialSynchronization() { keyBackup_->synchronize(); }

}  // namespace tessal
