// The key backup's synchronisation as start-up and the connection operations ask for it;
// the key backup itself has no host.

#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Models/TessalKeyBackupModel.h"

namespace tessal {

void AppModel::requestLocalCredentialSynchronization() { keyBackup_->synchronize(); }

}  // namespace tessal
