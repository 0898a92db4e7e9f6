// What the computer work asks of the application model besides its own state: the
// follow-up queue's next run.

#include "TessalApp/Core/AppModel.h"

namespace tessal {

void AppModel::finishQueuedMessageRun(bool automaticallyContinue) {
    queue_->finishQueuedMessageRun(automaticallyContinue);
}

}  // namespace tessal
